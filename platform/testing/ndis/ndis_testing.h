// SPDX-License-Identifier: MIT
// Test switches of the drivers and the IP Helper: they read fixtures of
// the test's own instead of the host.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

// The folder that stands for /sys/class/net: one entry per interface, a
// subfolder (or a link to one); an interface is wireless when its folder holds
// "wireless" or "phy80211". Null goes back to the host's folder.
void NdisTestSetNetClassRoot(const char* folder);

// One entry of the interface address source, in the order the host would give
// them. An empty ipv4 stands for an entry of the interface without an IPv4
// address (a link-layer or IPv6 entry). An interface is up unless an entry of
// it says down, and loopback when an entry of it says so. Interfaces are
// numbered 1, 2, ... in order of their first entry.
struct NdisTestAddress {
    std::string name;
    std::string ipv4;
    bool down = false;
    bool loopback = false;
};

// Replaces the host's interface addresses with the given entries, and the
// host's routes with none (until NdisTestSetRoutes gives some).
void NdisTestSetAddresses(const std::vector<NdisTestAddress>& entries);
// Replaces the host's IPv4 routes with a table in the format of
// /proc/net/route (a heading line, then "Iface Destination Gateway Flags
// RefCnt Use Metric Mask ..." with addresses in hexadecimal as the kernel
// writes them). Takes effect with the fixture addresses.
void NdisTestSetRoutes(const std::string& table);
// Goes back to the host's interface addresses and routes.
void NdisTestUseHostAddresses();

// Makes opening the named driver ("NDS0:" or "UIO1:") fail with the given
// error number; an error of 0 lets it open again.
void NdisTestRefuseOpen(LPCWSTR device, DWORD error);

// The number of driver handles open now, to show that none is leaked.
int NdisTestOpenHandles();
