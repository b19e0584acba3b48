// SPDX-License-Identifier: MIT
// Picking the file to send.
#include <cwchar>

#include "browse/browse_path.h"
#include "browse/file_chooser.h"
#include "res/resource.h"
#include "shared/chosen_files.h"
#include "shared/globals.h"
#include "shared/saved_setting.h"

// Checks the length before touching anything, then copies the path with its terminator into
// g_szBrowsePath and feeds both the field and the setting from that copy.
bool PickFileToSend(LPCWSTR path) {
    size_t n = wcslen(path);
    if (n > kMaxPathLength)
        return false;
    wmemcpy(g_szBrowsePath, path, n + 1);
    ShowChosenFile(g_szBrowsePath);
    SaveSetting(L"LastFile", g_szBrowsePath);
    return true;
}
