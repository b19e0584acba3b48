// SPDX-License-Identifier: MIT
#include "shared/saved_setting.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

#include "platform/reg/registry.h"
#include "shared/notice.h"

// One line of the status line; stderr and the manual page tell the rest.
const WCHAR SETTINGS_RESET_TEXT[] = L"Settings could not be read: reset.";

namespace {
std::atomic<bool> s_resetTold{false};
} // namespace

bool TellSettingsReset() {
    if (s_resetTold.exchange(true))
        return false;
    std::fputs("zaprel: the settings file could not be read: it was kept as registry.broken "
               "and the settings start afresh\n",
               stderr);
    std::fflush(stderr);
    return true;
}

void SaveSetting(LPCWSTR name, LPCWSTR text) {
    HKEY key = nullptr;
    LONG opened = RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    // A file that went bad while the program ran was moved aside just now.
    if (opened == ERROR_REGISTRY_RECOVERED) {
        if (TellSettingsReset())
            ShowNotice(SETTINGS_RESET_TEXT);
        opened = ERROR_SUCCESS;
    }
    if (opened != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   (DWORD)((wcslen(text) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}
