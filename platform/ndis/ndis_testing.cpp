// Test hooks of the drivers and the IP Helper: fixtures in the host's place.
#include "platform/ndis/ndis_testing.h"

#include <arpa/inet.h>
#include <cwchar>

#include "platform/ndis/sources.h"

void NdisTestSetNetClassRoot(const char* folder) {
    ndis::SetNetClassRoot(folder);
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
    ndis::SetFixtureAddresses(&parsed);
}

void NdisTestSetRoutes(const std::string& table) {
    ndis::SetFixtureRoutes(table);
}

void NdisTestUseHostAddresses() {
    ndis::SetFixtureAddresses(nullptr);
}

void NdisTestRefuseOpen(LPCWSTR device, DWORD error) {
    if (!device)
        return;
    if (std::wcscmp(device, L"NDS0:") == 0)
        ndis::SetOpenRefusal(ndis::Driver::Ndis, error);
    else if (std::wcscmp(device, L"UIO1:") == 0)
        ndis::SetOpenRefusal(ndis::Driver::NdisUio, error);
}

int NdisTestOpenHandles() {
    return ndis::OpenDriverHandles();
}
