// SPDX-License-Identifier: MIT
// The values kept between runs: the store directory, the recipient, the file
// chosen last and who may send. A failing store leaves the fields as they were
// and the program carries on; a settings file that cannot be parsed is moved
// aside by the registry, one that cannot be read at all is left as it is, and
// the user is told once.
#include "app/settings.h"

#include <cwchar>

#include "app/main_window.h"
#include "app/receive_menu.h"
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

// The result of RegOpenKeyExW: ERROR_REGISTRY_RECOVERED when the settings
// file could not be parsed (it was moved aside), ERROR_REGISTRY_IO_FAILED
// when it cannot be read at all.
// receive: the "Receive" value, left empty when there is none.
LONG RestoreValues(WCHAR (&receive)[MAX_PATH]) {
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS)
        return opened;
    WCHAR text[MAX_PATH];
    ReadSetting(key, L"Directory", text);
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), text);
    ReadSetting(key, L"IP", text);
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), text);
    ReadSetting(key, L"LastFile", text);
    if (text[0] != L'\0')
        wcscpy(g_szBrowsePath, text);
    ReadSetting(key, L"Receive", receive);
    RegCloseKey(key);
    return ERROR_SUCCESS;
}

} // namespace

void RestoreSettings() {
    WCHAR receive[MAX_PATH] = L"";
    LONG restored = RestoreValues(receive);
    if (restored == ERROR_REGISTRY_RECOVERED && TellSettingsReset())
        ShowNotice(SETTINGS_RESET_TEXT);
    else if (restored == ERROR_REGISTRY_IO_FAILED && TellSettingsUnreadable())
        ShowNotice(SETTINGS_UNREADABLE_TEXT);
    RestoreReceiveMode(receive);
    // Without a chosen directory the download folder is shown in its place;
    // it is stored only once the user confirms a directory.
    ShowDefaultStorePath();
}
