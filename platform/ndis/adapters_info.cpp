// SPDX-License-Identifier: MIT
// GetAdaptersInfo: one record per interface, named as the host names it, with
// the interface's first IPv4 address.
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ndis/iphlpapi.h"
#include "platform/ndis/sources.h"

namespace {

struct Adapter {
    std::string name;
    DWORD index = 0;
    bool hasIpv4 = false;
    in_addr ipv4{};
};

// Groups the address entries by interface, in order of first appearance.
void GroupByInterface(const std::vector<ndis::AddressEntry>& entries,
                      std::vector<Adapter>& adapters) {
    for (const ndis::AddressEntry& entry : entries) {
        // A name without room in the record cannot be told whole; no host
        // interface name comes near that length.
        if (entry.name.empty() || entry.name.size() >= sizeof(IP_ADAPTER_INFO::AdapterName))
            continue;
        Adapter* found = nullptr;
        for (Adapter& a : adapters) {
            if (a.name == entry.name) {
                found = &a;
                break;
            }
        }
        if (!found) {
            adapters.push_back(Adapter{entry.name, entry.index});
            found = &adapters.back();
        }
        if (entry.hasIpv4 && !found->hasIpv4) {
            found->hasIpv4 = true;
            found->ipv4 = entry.ipv4;
        }
    }
}

void FillRecord(IP_ADAPTER_INFO& record, const Adapter& adapter) {
    std::memcpy(record.AdapterName, adapter.name.c_str(), adapter.name.size() + 1);
    record.Index = adapter.index;
    char* dotted = record.IpAddressList.IpAddress.String;
    if (!adapter.hasIpv4 || !inet_ntop(AF_INET, &adapter.ipv4, dotted, sizeof(IP_ADDRESS_STRING)))
        std::strcpy(dotted, "0.0.0.0");
}

} // namespace

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size) {
    if (!size)
        return ERROR_INVALID_PARAMETER;
    try {
        std::vector<ndis::AddressEntry> entries;
        DWORD error = 0;
        if (!ndis::ReadAddressEntries(entries, error))
            return error;
        std::vector<Adapter> adapters;
        GroupByInterface(entries, adapters);
        if (adapters.empty())
            return ERROR_NO_DATA;
        const size_t needed = adapters.size() * sizeof(IP_ADAPTER_INFO);
        if (needed > 0xFFFFFFFFu)
            return ERROR_NOT_ENOUGH_MEMORY;
        if (!buffer || *size < needed) {
            *size = (ULONG)needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        std::memset(buffer, 0, needed);
        for (size_t i = 0; i < adapters.size(); ++i) {
            FillRecord(buffer[i], adapters[i]);
            buffer[i].Next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
        }
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
