// SPDX-License-Identifier: MIT
// The size of a file named by a device path.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

// The file's size in bytes; -1 when it cannot be opened for reading.
int64_t GetFileLength(LPCWSTR path);
