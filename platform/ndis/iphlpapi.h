// SPDX-License-Identifier: MIT
// The IP Helper: the host's interfaces with their IPv4 addresses.
#pragma once

#include "platform/base/base.h"

#define MAX_ADAPTER_NAME_LENGTH 256

// An IPv4 address in dotted form, NUL-ended.
struct IP_ADDRESS_STRING {
    char String[16];
};

struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next; // always null: one address per record
    IP_ADDRESS_STRING IpAddress;
};

// One record per interface, chained through Next (null after the last).
struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    DWORD Index;                  // the interface's number, as GetIfEntry takes it
    IP_ADDR_STRING IpAddressList; // the first IPv4 address, "0.0.0.0" when none
};
typedef IP_ADAPTER_INFO* PIP_ADAPTER_INFO;
typedef ULONG* PULONG;
typedef DWORD* PDWORD;
typedef ULONG IPAddr; // an IPv4 address in network byte order

#define IF_TYPE_ETHERNET_CSMACD 6
#define IF_TYPE_SOFTWARE_LOOPBACK 24
#define MIB_IF_ADMIN_STATUS_UP 1
#define MIB_IF_ADMIN_STATUS_DOWN 2

// What GetIfEntry tells of one interface.
struct MIB_IFROW {
    DWORD dwIndex;       // in: the interface's number
    DWORD dwType;        // IF_TYPE_SOFTWARE_LOOPBACK or IF_TYPE_ETHERNET_CSMACD
    DWORD dwAdminStatus; // MIB_IF_ADMIN_STATUS_UP or _DOWN
};
typedef MIB_IFROW* PMIB_IFROW;

// Fills buffer with the chain of records and returns 0. When *size (bytes)
// is too small, or buffer is null, sets *size to the bytes needed and returns
// ERROR_BUFFER_OVERFLOW without writing the buffer. Returns ERROR_NO_DATA when
// the host has no interface; any other answer is an error number.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size);

// Sets *index to the number of the interface that carries the route to
// destination (the longest matching prefix, then the lowest metric, among
// routes that are up); 0.0.0.0 asks for the default route. NO_ERROR, or
// ERROR_NOT_FOUND when no route leads there.
DWORD GetBestInterface(IPAddr destination, PDWORD index);

// Fills the row of the interface numbered row->dwIndex. NO_ERROR, or
// ERROR_NOT_FOUND when there is no such interface.
DWORD GetIfEntry(PMIB_IFROW row);
