// SPDX-License-Identifier: MIT
// GetBestInterface and GetIfEntry: the interface a route leads through, and
// the state of one interface, from the route table and the address source.
#include <bit>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ndis/iphlpapi.h"
#include "platform/ndis/sources.h"

namespace {

// The route table marks a route that is in use with this flag.
const unsigned long ROUTE_UP = 0x0001;

// One parsed line of the table. destination and mask share the byte order of an IPAddr, so they
// are compared without swapping.
struct Route {
    std::string interfaceName;
    uint32_t destination; // as the table writes it: network order in memory
    uint32_t mask;
    unsigned long flags;
    long metric;
};

bool ParseHex(const std::string& text, unsigned long* value) {
    char* end = nullptr;
    *value = std::strtoul(text.c_str(), &end, 16);
    // The whole text must be hexadecimal. This is what drops the heading: from "Destination"
    // strtoul reads "De" and stops at the "s".
    return !text.empty() && end && *end == '\0';
}

// The routes of the table, heading and malformed lines passed over.
std::vector<Route> ParseRoutes(const std::string& table) {
    std::vector<Route> routes;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refs, use, metric, mask;
        // A line needs the first eight fields; further ones are ignored.
        if (!(fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask))
            continue;
        unsigned long d, f, m;
        if (!ParseHex(destination, &d) || !ParseHex(flags, &f) || !ParseHex(mask, &m))
            continue;
        char* end = nullptr;
        long metricValue = std::strtol(metric.c_str(), &end, 10);
        if (!end || *end != '\0')
            continue;
        routes.push_back(Route{name, (uint32_t)d, (uint32_t)m, f, metricValue});
    }
    return routes;
}

bool ReadEntries(std::vector<ndis::AddressEntry>& entries) {
    DWORD ignored = 0;
    // The error number is dropped: both callers answer ERROR_NOT_FOUND when the addresses cannot
    // be read.
    return ndis::ReadAddressEntries(entries, ignored);
}

} // namespace

DWORD GetBestInterface(IPAddr destination, PDWORD index) {
    if (!index)
        return ERROR_INVALID_PARAMETER;
    try {
        std::string table;
        DWORD error = 0;
        if (!ndis::ReadRouteTable(table, error))
            return error;
        const std::vector<Route> routes = ParseRoutes(table);
        const Route* best = nullptr;
        for (const Route& route : routes) {
            if (!(route.flags & ROUTE_UP) || (destination & route.mask) != route.destination)
                continue;
            if (best) {
                // The number of set bits is the prefix length in either byte order. A /24 beats
                // the default route whatever their metrics; between equal lengths a metric of 100
                // beats 600, and on a full tie the earlier line stays.
                int length = std::popcount(route.mask), bestLength = std::popcount(best->mask);
                if (length < bestLength || (length == bestLength && route.metric >= best->metric))
                    continue;
            }
            best = &route;
        }
        if (!best)
            return ERROR_NOT_FOUND;
        const std::string& name = best->interfaceName;
        std::vector<ndis::AddressEntry> entries;
        if (!ReadEntries(entries))
            return ERROR_NOT_FOUND;
        for (const ndis::AddressEntry& entry : entries) {
            // The table names the interface, but the caller wants its number. An entry with number
            // 0 is passed over, as a later entry of the same name may have one.
            if (entry.name == name && entry.index != 0) {
                *index = entry.index;
                return NO_ERROR;
            }
        }
        return ERROR_NOT_FOUND;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

DWORD GetIfEntry(PMIB_IFROW row) {
    if (!row)
        return ERROR_INVALID_PARAMETER;
    try {
        std::vector<ndis::AddressEntry> entries;
        if (!ReadEntries(entries))
            return ERROR_NOT_FOUND;
        for (const ndis::AddressEntry& entry : entries) {
            // 0 stands for an unknown number, so asking for 0 finds nothing. The row is written
            // only once an entry matches.
            if (entry.index == 0 || entry.index != row->dwIndex)
                continue;
            row->dwType = entry.loopback ? IF_TYPE_SOFTWARE_LOOPBACK : IF_TYPE_ETHERNET_CSMACD;
            row->dwAdminStatus = entry.up ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN;
            return NO_ERROR;
        }
        return ERROR_NOT_FOUND;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
