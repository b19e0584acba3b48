// SPDX-License-Identifier: MIT
// The names a received file takes.
#include "transfer/receive_target.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "shared/deceiving_characters.h"
#include "transfer/store_path.h"

namespace {

// The received name's final part, after its last backslash or slash.
const char* FinalPart(const char* name) {
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            part = p + 1;
    return part;
}

} // namespace

bool StoredName(const char* receivedName, WCHAR* name, int maxChars) {
    const char* part = FinalPart(receivedName);
    // A name ending in a separator, such as "photos/", leaves an empty part and is refused.
    if (part[0] == '\0' || std::strcmp(part, ".") == 0 || std::strcmp(part, "..") == 0)
        return false;
    // The length passed leaves out the terminator, so none is written; maxChars - 1 keeps the room
    // for it.
    int length = MultiByteToWideChar(CP_ACP, 0, part, (int)std::strlen(part), name, maxChars - 1);
    if (length <= 0)
        return false;
    name[length] = L'\0';
    // Only the leading run changes: "..a.txt" becomes "__a.txt".
    for (int i = 0; i < length && name[i] == L'.'; ++i)
        name[i] = L'_';
    for (int i = 0; i < length; ++i)
        if (HidesWhatItIs(name[i]))
            name[i] = L'_';
    return true;
}

bool BuildReceiveTarget(const char* receivedName, ReceiveTarget* target) {
    if (!StoredName(receivedName, target->name, MAX_PATH))
        return false;
    int storeLength = GetStoreDirectory(target->directory);
    // With MAX_PATH at 260, a store path of 20 characters leaves 239 for the name.
    if (storeLength < 0 || storeLength + (int)std::wcslen(target->name) > MAX_PATH - 1)
        return false;
    // The longest name, 259 characters, with the suffix's 5 and the terminator takes 265 of the
    // 268.
    std::swprintf(target->part, MAX_PATH + 8, L"%ls%ls", target->name, PART_SUFFIX);
    return true;
}

void FormatFileSize(int64_t bytes, WCHAR* text, int size) {
    static const WCHAR* const units[] = {L"KiB", L"MiB", L"GiB", L"TiB", L"PiB", L"EiB"};
    if (bytes < 1024) {
        std::swprintf(text, (size_t)size, bytes == 1 ? L"%lld byte" : L"%lld bytes",
                      (long long)bytes);
        return;
    }
    double value = (double)bytes / 1024.0;
    int unit = 0;
    // 1572864 bytes start as 1536.0 KiB and, divided once more, show as "1.5 MiB". The bound on
    // unit keeps the index within the six names.
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    std::swprintf(text, (size_t)size, L"%.1f %ls", value, units[unit]);
}
