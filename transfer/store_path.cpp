// SPDX-License-Identifier: MIT
// The store directory: the chosen one, else the user's download folder. An
// empty path would name the working directory, which is no place the user
// picked.
#include "transfer/store_path.h"

#include "platform/fs/files.h"
#include "shared/status.h"

void ShowDefaultStorePath() {
    WCHAR text[2];
    if (ReadStoreText(text, 2) > 0)
        return;
    WCHAR downloads[MAX_PATH];
    if (GetDownloadPathW(MAX_PATH, downloads) > 0)
        ShowStoreText(downloads);
}

int GetStoreDirectory(WCHAR* store) {
    // One character more than fits shows that a store path is too long.
    WCHAR text[MAX_PATH + 1];
    int length = ReadStoreText(text, MAX_PATH + 1);
    if (length <= 0) {
        ShowDefaultStorePath();
        length = ReadStoreText(text, MAX_PATH + 1);
        if (length <= 0)
            return -1;
    }
    // A hand-edited path may lack the backslash that names are put after.
    if (text[length - 1] != L'\\') {
        if (length + 1 > MAX_PATH - 1)
            return -1;
        text[length++] = L'\\';
        text[length] = L'\0';
    }
    if (length > MAX_PATH - 1)
        return -1;
    for (int i = 0; i <= length; ++i)
        store[i] = text[i];
    return length;
}
