// SPDX-License-Identifier: MIT
// The seam of the drivers and the IP Helper for tests (sources.h): the
// test's fixtures in the host's place, drivers that refuse to open, and the
// driver handles counted. Otherwise the host's own sources.
#include "platform/testing/ndis/ndis_testing.h"

#include <arpa/inet.h>

#include <cwchar>
#include <mutex>

#include "platform/ndis/sources.h"

namespace {

// Answers the drivers' and the IP Helper's questions from fixtures when a test has set them, and
// from the host namespace otherwise. The NdisTest calls fill the variables below, and the ndis
// functions read them, all under this one lock. Addresses and routes share a single switch, so
// they are replaced together. The lock is let go before each call into the host.
std::mutex s_lock;
std::string s_netClassRoot;
bool s_useFixtureAddresses = false;
std::vector<ndis::AddressEntry> s_fixtureAddresses;
std::string s_fixtureRoutes;
DWORD s_refuseNdis = 0;
DWORD s_refuseNdisUio = 0;
int s_openHandles = 0;

// Null switches the fixtures off. Either way the routes are emptied, so a test must call
// NdisTestSetRoutes after NdisTestSetAddresses, or its table is lost.
void SetFixtureAddresses(const std::vector<ndis::AddressEntry>* entries) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_useFixtureAddresses = entries != nullptr;
    s_fixtureAddresses = entries ? *entries : std::vector<ndis::AddressEntry>();
    s_fixtureRoutes.clear();
}

} // namespace

namespace ndis {

std::string NetClassRoot() {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (!s_netClassRoot.empty())
            return s_netClassRoot;
    }
    return host::NetClassRoot();
}

bool ReadAddressEntries(std::vector<AddressEntry>& entries, DWORD& error) {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (s_useFixtureAddresses) {
            // The copy allocates and may throw; the caller gets an error number instead of an
            // exception.
            try {
                entries = s_fixtureAddresses;
            } catch (...) {
                error = ERROR_NOT_ENOUGH_MEMORY;
                return false;
            }
            return true;
        }
    }
    return host::ReadAddressEntries(entries, error);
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
    return host::ReadRouteTable(table, error);
}

bool OpenDevice(Driver driver, DWORD& error) {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        // Any driver other than Ndis takes the refusal set for UIO1.
        DWORD refusal = driver == Driver::Ndis ? s_refuseNdis : s_refuseNdisUio;
        if (refusal) {
            error = refusal;
            return false;
        }
    }
    if (!host::OpenDevice(driver, error))
        return false;
    // Counted only once the host has opened the driver, so refused and failed opens need no
    // matching CloseDevice.
    std::lock_guard<std::mutex> hold(s_lock);
    ++s_openHandles;
    return true;
}

void CloseDevice(Driver driver) {
    host::CloseDevice(driver);
    std::lock_guard<std::mutex> hold(s_lock);
    --s_openHandles;
}

} // namespace ndis

void NdisTestSetNetClassRoot(const char* folder) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_netClassRoot = folder ? folder : "";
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
        // The position of the name among the distinct names so far, plus one, is the index:
        // entries a, b, a get 1, 2, 1.
        size_t number = 0;
        while (number < names.size() && names[number] != e.name)
            ++number;
        if (number == names.size())
            names.push_back(e.name);
        entry.index = (DWORD)number + 1;
        parsed.push_back(entry);
    }
    // A second pass, since a later entry can change the state of an earlier one: if the second of
    // two entries for a says down, both end up down.
    for (ndis::AddressEntry& entry : parsed) {
        for (const NdisTestAddress& e : entries) {
            if (e.name != entry.name)
                continue;
            entry.up = entry.up && !e.down;
            entry.loopback = entry.loopback || e.loopback;
        }
    }
    SetFixtureAddresses(&parsed);
}

void NdisTestSetRoutes(const std::string& table) {
    std::lock_guard<std::mutex> hold(s_lock);
    // Stored even while the fixtures are off, but ReadRouteTable does not look at it until they
    // are on.
    s_fixtureRoutes = table;
}

void NdisTestUseHostAddresses() {
    SetFixtureAddresses(nullptr);
}

void NdisTestRefuseOpen(LPCWSTR device, DWORD error) {
    if (!device)
        return;
    std::lock_guard<std::mutex> hold(s_lock);
    // The name must match exactly, including case and colon; any other name changes nothing.
    if (std::wcscmp(device, L"NDS0:") == 0)
        s_refuseNdis = error;
    else if (std::wcscmp(device, L"UIO1:") == 0)
        s_refuseNdisUio = error;
}

int NdisTestOpenHandles() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_openHandles;
}
