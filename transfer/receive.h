// SPDX-License-Identifier: MIT
// The receive worker: one file from one accepted connection.
#pragma once

#include <cstddef>

#include "platform/base/base.h"

// parameter: the accepted SOCKET itself, which the worker owns from then on.
DWORD ReceiveThread(LPVOID parameter);

// The stack a receive worker is started with. A worker was measured to touch
// 24 KiB of its stack with a "Cannot open file" box open, and its chunk
// buffer adds 20 KiB where the file takes plain writes: about five times
// that, so that a burst of thousands of receives costs little memory and
// each thread start is quick.
constexpr size_t RECEIVE_STACK_BYTES = 256 * 1024;
