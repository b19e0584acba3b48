// The host's interface sources and the fixtures that tests put in their place.
#include "platform/ndis/sources.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cwchar>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/ndis/ndis_testing.h"

namespace ndis {
namespace {

std::mutex s_lock;
std::string s_netClassRoot = "/sys/class/net";
bool s_useFixtureAddresses = false;
std::vector<AddressEntry> s_fixtureAddresses;
std::string s_fixtureRoutes;
DWORD s_refuseNdis = 0;
DWORD s_refuseNdisUio = 0;

bool ReadHostAddresses(std::vector<AddressEntry>& entries, DWORD& error) {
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
            entry.name = ifa->ifa_name;
            entry.up = (ifa->ifa_flags & IFF_UP) != 0;
            entry.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
            entry.index = if_nametoindex(ifa->ifa_name);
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
    freeifaddrs(list);
    return ok;
}

} // namespace

std::string NetClassRoot() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_netClassRoot;
}

bool ReadAddressEntries(std::vector<AddressEntry>& entries, DWORD& error) {
    entries.clear();
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (s_useFixtureAddresses) {
            try {
                entries = s_fixtureAddresses;
            } catch (...) {
                error = ERROR_NOT_ENOUGH_MEMORY;
                return false;
            }
            return true;
        }
    }
    return ReadHostAddresses(entries, error);
}

bool ReadRouteTable(std::string& table, DWORD& error) {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (s_useFixtureAddresses) {
            try {
                table = s_fixtureRoutes;
            } catch (...) {
                error = ERROR_NOT_ENOUGH_MEMORY;
                return false;
            }
            return true;
        }
    }
    try {
        std::ifstream in("/proc/net/route");
        if (!in) {
            error = ErrorFromErrno(errno);
            return false;
        }
        table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    return true;
}

DWORD OpenRefusal(Driver driver) {
    std::lock_guard<std::mutex> hold(s_lock);
    return driver == Driver::Ndis ? s_refuseNdis : s_refuseNdisUio;
}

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

void NdisTestSetNetClassRoot(const char* folder) {
    std::lock_guard<std::mutex> hold(ndis::s_lock);
    ndis::s_netClassRoot = folder ? folder : "/sys/class/net";
}

// Fixture addresses go through the same parsing as the host's: a text that is
// not a dotted IPv4 address makes an entry without one. Every entry of an
// interface carries the interface's state, as the host's entries do.
void NdisTestSetAddresses(const std::vector<NdisTestAddress>& entries) {
    std::vector<ndis::AddressEntry> parsed;
    std::vector<std::string> names;
    for (const NdisTestAddress& e : entries) {
        ndis::AddressEntry entry;
        entry.name = e.name;
        entry.hasIpv4 = inet_pton(AF_INET, e.ipv4.c_str(), &entry.ipv4) == 1;
        size_t number = 0;
        while (number < names.size() && names[number] != e.name)
            ++number;
        if (number == names.size())
            names.push_back(e.name);
        entry.index = (DWORD)number + 1;
        parsed.push_back(entry);
    }
    for (ndis::AddressEntry& entry : parsed) {
        for (const NdisTestAddress& e : entries) {
            if (e.name != entry.name)
                continue;
            entry.up = entry.up && !e.down;
            entry.loopback = entry.loopback || e.loopback;
        }
    }
    std::lock_guard<std::mutex> hold(ndis::s_lock);
    ndis::s_fixtureAddresses = std::move(parsed);
    ndis::s_fixtureRoutes.clear();
    ndis::s_useFixtureAddresses = true;
}

void NdisTestSetRoutes(const std::string& table) {
    std::lock_guard<std::mutex> hold(ndis::s_lock);
    ndis::s_fixtureRoutes = table;
}

void NdisTestUseHostAddresses() {
    std::lock_guard<std::mutex> hold(ndis::s_lock);
    ndis::s_fixtureAddresses.clear();
    ndis::s_fixtureRoutes.clear();
    ndis::s_useFixtureAddresses = false;
}

void NdisTestRefuseOpen(LPCWSTR device, DWORD error) {
    if (!device)
        return;
    std::lock_guard<std::mutex> hold(ndis::s_lock);
    if (std::wcscmp(device, L"NDS0:") == 0)
        ndis::s_refuseNdis = error;
    else if (std::wcscmp(device, L"UIO1:") == 0)
        ndis::s_refuseNdisUio = error;
}
