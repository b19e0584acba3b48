// SPDX-License-Identifier: MIT
// The device's own address: that of the one wireless adapter the probe finds,
// looked up among the IP Helper's adapter records; without one, the address
// of the interface other devices most likely reach this one through.
#include "netinfo/local_address.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "netinfo/adapter_name.h"
#include "netinfo/routed_address.h"
#include "netinfo/wifi_peek.h"
#include "platform/ndis/iphlpapi.h"

namespace {

// The probe's result: 240 bytes on the device, 120 wide characters.
const DWORD ADAPTER_LIST_CHARS = 120;
// Room for one adapter record to begin with.
const ULONG FIRST_RECORDS_SIZE = 640;
// Room for the dotted address and its terminator.
const int ADDRESS_CHARS = 16;

void ReportNoMemory() {
    std::printf("Error allocating memory needed to call GetAdaptersinfo\n");
    std::fflush(stdout);
}

// Converts a NUL-ended narrow field of the given size into a wide buffer.
// False when the field has no terminator or the text does not fit whole.
bool FieldToWide(const char* field, size_t fieldSize, LPWSTR out, int outChars) {
    if (!std::memchr(field, '\0', fieldSize))
        return false;
    return MultiByteToWideChar(CP_ACP, 0, field, -1, out, outChars) > 0;
}

// Walks the records and copies the address of the first one named like the
// adapter list into text.
void FindAddress(const IP_ADAPTER_INFO* records, LPCWSTR adapters, LPWSTR text) {
    for (const IP_ADAPTER_INFO* record = records; record; record = record->Next) {
        // A name that does not fit whole is never equal to the list, which
        // is shorter than the name buffer.
        WCHAR name[ADAPTER_LIST_CHARS];
        if (!FieldToWide(record->AdapterName, sizeof record->AdapterName, name, ADAPTER_LIST_CHARS))
            continue;
        if (!AdapterNamesEqual(name, adapters))
            continue;
        const char* dotted = record->IpAddressList.IpAddress.String;
        if (!FieldToWide(dotted, sizeof(IP_ADDRESS_STRING), text, ADDRESS_CHARS))
            text[0] = L'\0';
        return;
    }
}

// Fetches the adapter records into a heap buffer and picks the address: the
// wireless adapter's when adapters names one that has a usable address, else
// the routed one. False when the records cannot be had or none qualifies.
bool LookUpAddress(LPCWSTR adapters, LPWSTR text) {
    HANDLE heap = GetProcessHeap();
    ULONG size = FIRST_RECORDS_SIZE;
    auto* records = static_cast<PIP_ADAPTER_INFO>(HeapAlloc(heap, 0, size));
    if (!records) {
        ReportNoMemory();
        return false;
    }
    if (GetAdaptersInfo(records, &size) == ERROR_BUFFER_OVERFLOW) {
        HeapFree(heap, 0, records);
        records = static_cast<PIP_ADAPTER_INFO>(HeapAlloc(heap, 0, size));
        if (!records) {
            ReportNoMemory();
            return false;
        }
    }
    bool found = false;
    DWORD answer = GetAdaptersInfo(records, &size);
    if (answer != ERROR_SUCCESS) {
        std::printf("GetAdaptersInfo failed with error: %d\n", (int)answer);
        std::fflush(stdout);
    } else {
        if (adapters[0] != L'\0')
            FindAddress(records, adapters, text);
        found = IsUsableAddress(text) || FindRoutedAddress(records, text);
    }
    HeapFree(heap, 0, records);
    return found;
}

} // namespace

BOOL GetLocalIPAddress(LPWSTR text) {
    text[0] = L'\0';
    CWifiPeek peek;
    WCHAR adapters[ADAPTER_LIST_CHARS];
    DWORD length = ADAPTER_LIST_CHARS * WIFI_BYTES_PER_CHAR;
    // Wireless comes first; without a wireless adapter the records still
    // give the wired address.
    if (!peek.GetAdapters(adapters, length) || length == 0)
        adapters[0] = L'\0';
    return LookUpAddress(adapters, text) ? TRUE : FALSE;
}
