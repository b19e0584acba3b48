// SPDX-License-Identifier: MIT
// Whom `zaprel send HOST` sends to: HOST is an address, a host name, or a
// nearby computer's name as the chooser lists it.
#pragma once

#include <string>

#include "platform/base/base.h"

// HOST's dotted IPv4 address; empty when it names no computer found.
// A dotted address stands for itself; otherwise the system's resolver is
// asked, then the nearby computers for a few seconds.
std::wstring LookUpRecipient(const std::wstring& host);
// A dotted address in network order; INADDR_NONE for any other text.
ULONG AddressOfDotted(const std::wstring& dotted);
