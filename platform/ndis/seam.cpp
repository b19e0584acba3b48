// SPDX-License-Identifier: MIT
// The drivers' and IP Helper's seam as the program links it: the host's own
// sources (sources.h). The tests link platform/testing/ndis/seam.cpp instead.
#include "platform/ndis/sources.h"

namespace ndis {

std::string NetClassRoot() {
    return host::NetClassRoot();
}

bool ReadAddressEntries(std::vector<AddressEntry>& entries, DWORD& error) {
    return host::ReadAddressEntries(entries, error);
}

bool ReadRouteTable(std::string& table, DWORD& error) {
    return host::ReadRouteTable(table, error);
}

bool OpenDevice(Driver driver, DWORD& error) {
    return host::OpenDevice(driver, error);
}

void CloseDevice(Driver driver) {
    host::CloseDevice(driver);
}

} // namespace ndis
