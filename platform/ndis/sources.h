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
    bool up = true;
    bool loopback = false;
    DWORD index = 0; // the interface's number, 0 when unknown
};

// Reads the interface addresses in the host's order. False with an error
// number when they cannot be read.
bool ReadAddressEntries(std::vector<AddressEntry>& entries, DWORD& error);

// The text of the IPv4 route table, as /proc/net/route gives it. False with
// an error number when it cannot be read.
bool ReadRouteTable(std::string& table, DWORD& error);

enum class Driver { Ndis, NdisUio };

// The error a test wants opening the driver to fail with, 0 for none.
DWORD OpenRefusal(Driver driver);

// An error number for an errno value.
DWORD ErrorFromErrno(int err);

} // namespace ndis
