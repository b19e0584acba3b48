// SPDX-License-Identifier: MIT
// Where the drivers and the IP Helper read the host: the network class folder,
// the interface addresses and routes, and the drivers' opening. Internal to
// this service.
//
// These calls are the service's seam: the program links their plain
// definitions (seam.cpp, each calling its host:: twin below); the tests link
// the testing library's instead (platform/testing/ndis/), which reads the
// test's fixtures and otherwise calls the same host:: code.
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

// A handle of the driver is about to be given out: false with an error number
// when the driver refuses it. Every true is matched by one CloseDevice.
bool OpenDevice(Driver driver, DWORD& error);
void CloseDevice(Driver driver);

// An error number for an errno value.
DWORD ErrorFromErrno(int err);

} // namespace ndis

// ---- The host's code behind each seam call ----
namespace ndis::host {

std::string NetClassRoot();
bool ReadAddressEntries(std::vector<AddressEntry>& entries, DWORD& error);
bool ReadRouteTable(std::string& table, DWORD& error);
bool OpenDevice(Driver driver, DWORD& error);
void CloseDevice(Driver driver);

} // namespace ndis::host
