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
    IP_ADDR_STRING IpAddressList; // the first IPv4 address, "0.0.0.0" when none
};
typedef IP_ADAPTER_INFO* PIP_ADAPTER_INFO;
typedef ULONG* PULONG;

// Fills buffer with the chain of records and returns 0. When *size (bytes)
// is too small, or buffer is null, sets *size to the bytes needed and returns
// ERROR_BUFFER_OVERFLOW without writing the buffer. Returns ERROR_NO_DATA when
// the host has no interface; any other answer is an error number.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size);
