// SPDX-License-Identifier: MIT
// The user's download folder: the XDG user-dirs entry, else ~/Downloads.
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>

#include "platform/fs/files.h"
#include "platform/fs/host_dirs.h"
#include "platform/fs/host_path.h"

namespace {

std::string ConfigDirectory(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    return home + "/.config";
}

// The value of a line XDG_DOWNLOAD_DIR="..." as the shell would read it for
// the two forms the file holds: "$HOME/rest" and "/absolute". Empty for any
// other line or form.
std::string DownloadEntry(const std::string& line, const std::string& home) {
    static const std::string kKey = "XDG_DOWNLOAD_DIR=";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0)
        return {};
    std::string value = line.substr(start + kKey.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        return home + value.substr(5);
    if (value.compare(0, 7, "${HOME}") == 0 && (value.size() == 7 || value[7] == '/'))
        return home + value.substr(7);
    if (!value.empty() && value[0] == '/')
        return value;
    return {};
}

std::string DownloadDirectory() {
    std::string home = UserHomeDirectory();
    if (home.empty())
        return {};
    std::string found;
    std::ifstream dirs(ConfigDirectory(home) + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        std::string entry = DownloadEntry(line, home);
        if (!entry.empty())
            found = entry; // the last one counts, as the shell reads it
    }
    if (found.empty())
        found = home + "/Downloads";
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    return found;
}

} // namespace

DWORD GetDownloadPathW(DWORD bufferLength, LPWSTR buffer) {
    try {
        std::string host = DownloadDirectory();
        std::wstring device;
        if (host.empty() || !MakeDirectories(host, 0777) || !DevicePathOf(host, device))
            return 0;
        if (device.empty() || device.back() != L'\\')
            device += L'\\';
        if (!buffer || device.size() + 1 > bufferLength) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::wmemcpy(buffer, device.c_str(), device.size() + 1);
        return (DWORD)device.size();
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
