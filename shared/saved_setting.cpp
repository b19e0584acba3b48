#include "shared/saved_setting.h"

#include <cwchar>

#include "platform/reg/registry.h"

void SaveSetting(LPCWSTR name, LPCWSTR text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   (DWORD)((wcslen(text) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}
