// Device and host paths.
#include "platform/fs/host_path.h"

namespace fspath {

bool HostPath(LPCWSTR path, std::string& out) {
    int size = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return false;
    out.assign((size_t)size, '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, out.data(), size, nullptr, nullptr) != size)
        return false;
    out.resize((size_t)size - 1);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return true;
}

bool DevicePath(const std::string& host, std::wstring& out) {
    if (host.find('\\') != std::string::npos)
        return false;
    if (host.empty()) {
        out.clear();
        return true;
    }
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, host.data(), (int)host.size(),
                                   nullptr, 0);
    if (size <= 0)
        return false;
    out.assign((size_t)size, L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, host.data(), (int)host.size(),
                            out.data(), size) != size)
        return false;
    for (WCHAR& c : out)
        if (c == L'/')
            c = L'\\';
    return true;
}

} // namespace fspath
