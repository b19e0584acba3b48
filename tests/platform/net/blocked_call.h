// SPDX-License-Identifier: MIT
// Steps the socket layer's tests share: a loopback address, and closing a
// socket under a call that sleeps in the kernel.
#pragma once

#include <functional>
#include <utility>

#include "platform/net/winsock.h"

// 127.0.0.1 at port, for the layer's bind and connect.
sockaddr_in Loopback(int port);

// Runs call on another thread, closes s once the call is blocked in system
// call number, and gives the call's result and error. The waits are bounded
// so that a call that is never woken fails the test instead of hanging it.
std::pair<int, int> CloseUnder(SOCKET s, long number, std::function<int()> call);
