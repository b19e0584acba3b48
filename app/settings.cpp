// SPDX-License-Identifier: MIT
// The three values kept between runs: the store directory, the recipient and
// the file chosen last. A failing store leaves the fields as they were and the
// program carries on; a settings file that cannot be read is moved aside by
// the registry, and the user is told once.
#include "app/settings.h"

#include <cwchar>

#include "app/main_window.h"
#include "browse/file_chooser.h"
#include "platform/reg/registry.h"
#include "res/resource.h"
#include "shared/notice.h"
#include "shared/saved_setting.h"
#include "transfer/store_path.h"

namespace {

// Reads one text value into a buffer of MAX_PATH characters; empty when the
// value is absent or does not fit. The text ends at its first NUL; data
// without one gives at most MAX_PATH - 1 characters.
void ReadSetting(HKEY key, LPCWSTR name, WCHAR (&text)[MAX_PATH]) {
    WCHAR buffer[MAX_PATH] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    text[0] = L'\0';
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
        ERROR_SUCCESS)
        return;
    size_t count = size / sizeof(WCHAR);
    if (count > MAX_PATH - 1)
        count = MAX_PATH - 1;
    buffer[count] = L'\0';
    wcscpy(text, buffer);
}

// False when the settings file could not be read (it was moved aside).
bool RestoreValues() {
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key);
    if (opened == ERROR_REGISTRY_RECOVERED)
        return false;
    if (opened != ERROR_SUCCESS)
        return true;
    WCHAR text[MAX_PATH];
    ReadSetting(key, L"Directory", text);
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), text);
    ReadSetting(key, L"IP", text);
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), text);
    ReadSetting(key, L"LastFile", text);
    if (text[0] != L'\0')
        wcscpy(g_szBrowsePath, text);
    RegCloseKey(key);
    return true;
}

} // namespace

void RestoreSettings() {
    if (!RestoreValues() && TellSettingsReset())
        ShowNotice(SETTINGS_RESET_TEXT);
    // Without a chosen directory the download folder is shown in its place;
    // it is stored only once the user confirms a directory.
    ShowDefaultStorePath();
}
