// SPDX-License-Identifier: MIT
// The host's interface sources: /sys/class/net, getifaddrs and
// /proc/net/route.
#include "platform/ndis/sources.h"

#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>

namespace ndis {

// Has no slash at the end: net_class.cpp puts one before each name.
std::string host::NetClassRoot() {
    return "/sys/class/net";
}

bool host::ReadAddressEntries(std::vector<AddressEntry>& entries, DWORD& error) {
    entries.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        error = ErrorFromErrno(errno);
        return false;
    }
    bool ok = true;
    try {
        for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
            if (!ifa->ifa_name)
                continue;
            AddressEntry entry;
            // Copied, because freeifaddrs below releases the name and the address.
            entry.name = ifa->ifa_name;
            entry.up = (ifa->ifa_flags & IFF_UP) != 0;
            entry.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
            // if_nametoindex gives 0 on failure, the value that means unknown here.
            entry.index = if_nametoindex(ifa->ifa_name);
            // ifa_addr can be null. An entry of another family, or without an address, is still
            // stored, so the interface keeps its name, state and number.
            if (ifa->ifa_addr && ifa->ifa_addr->sa_family == AF_INET) {
                entry.hasIpv4 = true;
                entry.ipv4 = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr;
            }
            entries.push_back(entry);
        }
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        ok = false;
    }
    // Reached after an exception too, so the list is freed once on both paths.
    freeifaddrs(list);
    return ok;
}

bool host::ReadRouteTable(std::string& table, DWORD& error) {
    try {
        std::ifstream in("/proc/net/route");
        if (!in) {
            error = ErrorFromErrno(errno);
            return false;
        }
        // Read to the end by iterator, as files under /proc report a size of 0.
        table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    return true;
}

// The drivers stand in for devices the host does not have: nothing to open.
bool host::OpenDevice(Driver, DWORD&) {
    return true;
}

void host::CloseDevice(Driver) {}

// Maps anything not listed, even 0, to ERROR_GEN_FAILURE, so a failure never turns into success.
DWORD ErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace ndis
