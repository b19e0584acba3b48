// SPDX-License-Identifier: MIT
// The address to show when no wireless adapter has one: the interface that
// carries the default route, else the first interface that is up and not
// loopback, each only with a usable IPv4 address.
#pragma once

#include "platform/base/base.h"
#include "platform/ndis/iphlpapi.h"

// A dotted address worth showing: at least 7 characters and not 0.0.0.0.
bool IsUsableAddress(LPCWSTR text);

// Copies the chosen record's address into text (room for 16 wide characters);
// false, with text untouched, when no record qualifies.
bool FindRoutedAddress(const IP_ADAPTER_INFO* records, LPWSTR text);
