// SPDX-License-Identifier: MIT
#include "platform/fs/host_path.h"

#include "platform/base/utf8.h"

// Converts paths between wide device form and UTF-8 host form, changing the encoding first and
// then swapping the separators in place, with exceptions turned into false.
bool HostPathOf(std::wstring_view devicePath, std::string& hostPath) {
    try {
        if (devicePath.empty() || !WideToUtf8(devicePath, hostPath))
            return false;
    } catch (...) {
        return false;
    }
    // A backslash is one byte in UTF-8 and never part of another character.
    for (char& c : hostPath)
        if (c == '\\')
            c = '/';
    return true;
}

bool DevicePathOf(std::string_view hostPath, std::wstring& devicePath) {
    // Cleared before the first check, so a name refused for its backslash does not leave the
    // caller's old text.
    devicePath.clear();
    if (hostPath.find('\\') != std::string_view::npos)
        return false;
    try {
        if (!Utf8ToWide(hostPath, devicePath))
            return false;
    } catch (...) {
        devicePath.clear();
        return false;
    }
    for (wchar_t& c : devicePath)
        if (c == L'/')
            c = L'\\';
    return true;
}
