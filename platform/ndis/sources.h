// Where the drivers and the IP Helper read the host: the network class folder
// and the interface addresses, or the fixtures a test put in their place.
// Internal to this service.
#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

#include "platform/base/base.h"

namespace ndis {

// The folder that lists the interfaces (normally /sys/class/net).
std::string NetClassRoot();

// One entry of the interface address list; an interface may have several.
struct AddressEntry {
    std::string name;
    bool hasIpv4 = false;
    in_addr ipv4{};
};

// Reads the interface addresses in the host's order. False with an error
// number when they cannot be read.
bool ReadAddressEntries(std::vector<AddressEntry>& entries, DWORD& error);

enum class Driver { Ndis, NdisUio };

// The error a test wants opening the driver to fail with, 0 for none.
DWORD OpenRefusal(Driver driver);

// Where a test library puts fixtures in the host's place (ndis_testing.cpp);
// the program never calls these.
// The network class folder; null goes back to /sys/class/net.
void SetNetClassRoot(const char* folder);
// Entries that stand for the host's interface addresses; null goes back to the host's.
void SetFixtureAddresses(const std::vector<AddressEntry>* entries);
// The error opening the driver fails with; 0 lets it open.
void SetOpenRefusal(Driver driver, DWORD error);
// Driver handles open now.
int OpenDriverHandles();

// An error number for an errno value.
DWORD ErrorFromErrno(int err);

} // namespace ndis
