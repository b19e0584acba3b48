#include "platform/fs/host_path.h"

#include "platform/base/utf8.h"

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
