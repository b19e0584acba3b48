// Device paths to host paths.
#include "platform/fs/host_path.h"

bool HostPathOf(LPCWSTR path, std::string& out) {
    if (!path)
        return false;
    int size = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return false;
    try {
        out.assign((size_t)size, '\0');
    } catch (...) {
        return false;
    }
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, out.data(), size, nullptr, nullptr) != size)
        return false;
    out.resize((size_t)size - 1);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return true;
}

bool DevicePathOf(const std::string& host, std::wstring& out) {
    if (host.find('\\') != std::string::npos)
        return false;
    try {
        out.clear();
        if (host.empty())
            return true;
        int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, host.data(), (int)host.size(),
                                       nullptr, 0);
        if (size <= 0)
            return false;
        out.assign((size_t)size, L'\0');
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, host.data(), (int)host.size(),
                                out.data(), size) != size)
            return false;
    } catch (...) {
        return false;
    }
    for (WCHAR& c : out)
        if (c == L'/')
            c = L'\\';
    return true;
}
