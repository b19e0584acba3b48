// Test hooks of the drivers and the IP Helper: fixtures in the host's place.
#include "platform/ndis/ndis_testing.h"

#include <arpa/inet.h>
#include <cwchar>

#include "platform/ndis/sources.h"

void NdisTestSetNetClassRoot(const char* folder) {
    ndis::SetNetClassRoot(folder);
}

// Fixture addresses go through the same parsing as the host's: a text that is
// not a dotted IPv4 address makes an entry without one.
void NdisTestSetAddresses(const std::vector<NdisTestAddress>& entries) {
    std::vector<ndis::AddressEntry> parsed;
    for (const NdisTestAddress& e : entries) {
        ndis::AddressEntry entry;
        entry.name = e.name;
        entry.hasIpv4 = inet_pton(AF_INET, e.ipv4.c_str(), &entry.ipv4) == 1;
        parsed.push_back(entry);
    }
    ndis::SetFixtureAddresses(&parsed);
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
