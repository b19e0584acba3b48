// SPDX-License-Identifier: MIT
// The configuration of a D-Bus daemon of a test's own.
#pragma once

#include <string>

// A bus of this type ("session" or "system") listening at `listen` (a D-Bus
// address, "unix:dir=..." or "unix:path=..."), on which anyone may own any
// name and call anything. It has no service directories: nothing is ever
// started on demand.
std::string OpenBusConfiguration(const std::string& type, const std::string& listen);
