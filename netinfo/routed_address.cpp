// SPDX-License-Identifier: MIT
// A wired computer's address: the one other devices most likely reach it by.
#include "netinfo/routed_address.h"

#include <cstring>
#include <cwchar>

namespace {

const int ADDRESS_CHARS = 16;

// The record's dotted address as wide text, when it is one worth showing.
bool UsableAddressOf(const IP_ADAPTER_INFO* record, WCHAR (&text)[ADDRESS_CHARS]) {
    const char* dotted = record->IpAddressList.IpAddress.String;
    // The conversion below reads up to a terminator, so there must be one inside the fixed-size
    // field.
    if (!std::memchr(dotted, '\0', sizeof(IP_ADDRESS_STRING)))
        return false;
    if (MultiByteToWideChar(CP_ACP, 0, dotted, -1, text, ADDRESS_CHARS) <= 0)
        return false;
    return IsUsableAddress(text);
}

bool IsUpAndNotLoopback(DWORD index) {
    MIB_IFROW row = {};
    row.dwIndex = index;
    return GetIfEntry(&row) == NO_ERROR && row.dwAdminStatus == MIB_IF_ADMIN_STATUS_UP &&
           row.dwType != IF_TYPE_SOFTWARE_LOOPBACK;
}

} // namespace

bool IsUsableAddress(LPCWSTR text) {
    return std::wcslen(text) >= 7 && std::wcscmp(text, L"0.0.0.0") != 0;
}

bool FindRoutedAddress(const IP_ADAPTER_INFO* records, LPWSTR text) {
    // Candidates are converted here, so that rejected ones never reach the caller's text.
    WCHAR found[ADDRESS_CHARS];
    DWORD routed = 0;
    if (GetBestInterface(0, &routed) == NO_ERROR) {
        for (const IP_ADAPTER_INFO* r = records; r; r = r->Next) {
            if (r->Index == routed && UsableAddressOf(r, found)) {
                std::wcscpy(text, found);
                return true;
            }
        }
    }
    // Also reached when the routed interface has no record with a usable address; the first match
    // in record order wins.
    for (const IP_ADAPTER_INFO* r = records; r; r = r->Next) {
        if (UsableAddressOf(r, found) && IsUpAndNotLoopback(r->Index)) {
            std::wcscpy(text, found);
            return true;
        }
    }
    return false;
}
