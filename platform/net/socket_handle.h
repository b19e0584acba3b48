// SPDX-License-Identifier: MIT
// The socket handle type alone, for headers that name handles but must not
// bring in the Winsock names (they clash with the system's socket headers).
#pragma once

#include "platform/base/base.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)
