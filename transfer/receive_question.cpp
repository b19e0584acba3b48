// SPDX-License-Identifier: MIT
#include "transfer/receive_question.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "shared/deceiving_characters.h"
#include "transfer/receive_target.h"

// Builds the question in the caller's buffer from a readable size and a cleaned copy of the nearby
// name. The address and the file name go in as given, so the file name should already have been
// through StoredName.
void ReceiveQuestionText(LPCWSTR nearbyName, LPCWSTR address, LPCWSTR fileName, int64_t size,
                         WCHAR* text, int textSize) {
    WCHAR amount[32];
    FormatFileSize(size, amount, 32);
    // Another computer chooses its name: it must not pass for more text.
    std::wstring who = nearbyName ? nearbyName : L"";
    // Characters are replaced one for one, so only a name that came in null or empty takes the
    // short form below.
    for (WCHAR& c : who)
        if (HidesWhatItIs(c))
            c = L'_';
    if (who.empty())
        std::swprintf(text, (size_t)textSize, L"%ls wants to send %ls (%ls).", address, fileName,
                      amount);
    else
        std::swprintf(text, (size_t)textSize, L"%ls (%ls) wants to send %ls (%ls).", who.c_str(),
                      address, fileName, amount);
}
