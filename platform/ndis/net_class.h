// SPDX-License-Identifier: MIT
// The network class folder: which interfaces exist and which are wireless.
// Internal to this service.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

namespace ndis {

// True when the folder can be opened; otherwise false with an error number.
bool NetClassPresent(DWORD& error);

// The interface names in byte order. Entries whose name is not valid UTF-8
// are left out: they have no wide name.
bool ListInterfaces(std::vector<std::wstring>& names, DWORD& error);

// The physical medium of one interface: 1 (wireless LAN) when it has a
// wireless extension, else 0. False with an error for a name that is not an
// interface.
bool QueryPhysicalMedium(LPCWSTR name, DWORD& medium, DWORD& error);

} // namespace ndis
