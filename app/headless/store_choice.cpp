// SPDX-License-Identifier: MIT
// The store directory of a receiver without a window.
#include "app/headless/store_choice.h"

#include "app/headless/terminal_lines.h"
#include "platform/fs/attributes.h"
#include "platform/fs/files.h"
#include "platform/reg/registry.h"
#include "shared/saved_setting.h"

namespace {

// The "Directory" setting, empty when there is none; a settings file that
// cannot be read is told on standard error, as the window tells it.
std::wstring StoredDirectory() {
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key);
    if (opened == ERROR_REGISTRY_RECOVERED)
        TellSettingsReset();
    else if (opened == ERROR_REGISTRY_IO_FAILED)
        TellSettingsUnreadable();
    if (opened != ERROR_SUCCESS)
        return {};
    WCHAR text[MAX_PATH] = {};
    DWORD size = sizeof text;
    DWORD type = REG_NONE;
    LONG read =
        RegQueryValueExW(key, L"Directory", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ)
        return {};
    // The text ends at its first NUL, as the window reads it.
    text[MAX_PATH - 1] = L'\0';
    size_t count = size / sizeof(WCHAR);
    if (count < MAX_PATH)
        text[count] = L'\0';
    return text;
}

} // namespace

std::wstring ChooseStoreDirectory(const std::wstring& given, std::wstring* why) {
    std::wstring store = given;
    const wchar_t* from = L"";
    if (store.empty()) {
        store = StoredDirectory();
        from = L" (the store directory chosen in the window)";
    }
    if (store.empty()) {
        WCHAR downloads[MAX_PATH];
        if (GetDownloadPathW(MAX_PATH, downloads) == 0) {
            *why = L"there is no download folder to store files in; name one with --store";
            return {};
        }
        store = downloads;
        from = L"";
    }
    if (store.back() != L'\\')
        store += L'\\';
    if (store.size() > MAX_PATH - 1) {
        *why = HostPathText(store) + std::wstring(from) + L" is too long a path to store files in";
        return {};
    }
    if (GetFileAttributesW(store.c_str()) != FILE_ATTRIBUTE_DIRECTORY) {
        *why = HostPathText(store) + std::wstring(from) + L" is not a directory";
        return {};
    }
    return store;
}
