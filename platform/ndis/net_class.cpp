// SPDX-License-Identifier: MIT
// Reads the network class folder: one entry per interface, a folder or a link
// to one, with "wireless" or "phy80211" inside for a wireless interface.
#include "platform/ndis/net_class.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

#include "platform/base/utf8.h"
#include "platform/ndis/ndis.h"
#include "platform/ndis/sources.h"

namespace ndis {
namespace {

// Uses lstat, so a link counts as present even when its target is missing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Converts an interface name to its on-disk form. Rejects what cannot be a
// single entry of the folder, so a name never reaches outside it.
bool NarrowName(LPCWSTR name, std::string& out) {
    if (!name || !name[0])
        return false;
    if (!WideToUtf8(name, out))
        return false;
    // "." and ".." hold no slash but would name the folder itself or its parent.
    return out != "." && out != ".." && out.find('/') == std::string::npos;
}

} // namespace

bool NetClassPresent(DWORD& error) {
    struct stat st;
    if (stat(NetClassRoot().c_str(), &st) != 0) {
        error = ErrorFromErrno(errno);
        return false;
    }
    // stat succeeded here, so errno holds no reason; something that is not a folder is reported
    // like a missing one.
    if (!S_ISDIR(st.st_mode)) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    return true;
}

bool ListInterfaces(std::vector<std::wstring>& names, DWORD& error) {
    names.clear();
    const std::string root = NetClassRoot();
    DIR* dir = opendir(root.c_str());
    if (!dir) {
        error = ErrorFromErrno(errno);
        return false;
    }
    bool ok = true;
    try {
        std::vector<std::string> found;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st;
            if (lstat((root + "/" + name).c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))
                found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        for (const std::string& name : found) {
            int chars =
                MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, nullptr, 0);
            if (chars <= 1)
                continue;
            std::wstring wide((size_t)chars, L'\0');
            if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, wide.data(),
                                    chars) != chars)
                continue;
            wide.resize((size_t)chars - 1);
            names.push_back(std::move(wide));
        }
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        ok = false;
    }
    closedir(dir); // only read: its close has nothing to report
    return ok;
}

bool QueryPhysicalMedium(LPCWSTR name, DWORD& medium, DWORD& error) {
    std::string narrow;
    try {
        if (!NarrowName(name, narrow)) {
            error = ERROR_FILE_NOT_FOUND;
            return false;
        }
        const std::string folder = NetClassRoot() + "/" + narrow;
        struct stat st;
        // Follows the link this time, since the wireless markers are looked up inside the folder
        // it leads to.
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = ERROR_FILE_NOT_FOUND;
            return false;
        }
        bool wireless = Exists(folder + "/wireless") || Exists(folder + "/phy80211");
        medium = wireless ? NdisPhysicalMediumWirelessLan : NdisPhysicalMediumUnspecified;
        return true;
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
}

} // namespace ndis
