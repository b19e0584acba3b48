// SPDX-License-Identifier: MIT
#include "shared/saved_setting.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

#include "platform/reg/registry.h"
#include "shared/notice.h"

// One line of the status line; stderr and the manual page tell the rest.
const WCHAR SETTINGS_RESET_TEXT[] = L"Settings could not be read: reset.";
const WCHAR SETTINGS_UNREADABLE_TEXT[] = L"Settings could not be read: not saved.";

namespace {
std::atomic<bool> s_resetTold{false};
std::atomic<bool> s_unreadableTold{false};

bool TellOnce(std::atomic<bool>& told, const char* line) {
    if (told.exchange(true))
        return false;
    std::fputs(line, stderr);
    std::fflush(stderr);
    return true;
}
} // namespace

bool TellSettingsReset() {
    return TellOnce(s_resetTold,
                    "zaprel: the settings file could not be read: it was kept as registry.broken "
                    "(registry.broken.N when that name is taken) and the settings start afresh\n");
}

bool TellSettingsUnreadable() {
    return TellOnce(s_unreadableTold,
                    "zaprel: the settings file cannot be read: it was left as it is, and no "
                    "setting is saved until it can be read\n");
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
    // One that cannot be read is left as it is, and the value is not kept.
    if (opened == ERROR_REGISTRY_IO_FAILED && TellSettingsUnreadable())
        ShowNotice(SETTINGS_UNREADABLE_TEXT);
    if (opened != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   (DWORD)((wcslen(text) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}
