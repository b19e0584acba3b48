// SPDX-License-Identifier: MIT
// The device's own wireless IPv4 address as dotted text.
#pragma once

#include "platform/base/base.h"

// text: room for at least 16 wide characters. True when it holds a usable address.
BOOL GetLocalIPAddress(LPWSTR text);
