// SPDX-License-Identifier: MIT
// Adapter names compare without regard to case.
#pragma once

#include "platform/base/base.h"

// True when the two wide names are equal, ignoring the case of the letters
// A to Z (adapter names are plain ASCII).
bool AdapterNamesEqual(LPCWSTR a, LPCWSTR b);
