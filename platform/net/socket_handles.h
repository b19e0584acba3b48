// SPDX-License-Identifier: MIT
// The table from the layer's SOCKET handles to descriptors. A handle is never
// 0 and never reused. Each call on a socket pins its handle for the length of
// the call, so that a close from another thread can shut the connection down
// at once (waking the call) while the descriptor itself is closed only when
// the last pinned call has left: its number cannot be reused under a call
// that is still about to use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sockhandles {

// A new handle for an open descriptor; 0 when the table cannot grow (the
// descriptor is then closed).
uintptr_t Add(int fd);

// Pins the handle and gives its descriptor; -1 when the handle is unknown or
// already closed.
int Pin(uintptr_t handle);
// Ends a pinned call. True when the handle was closed meanwhile.
bool Unpin(uintptr_t handle);

// Shuts the socket down and retires the handle; the descriptor is closed now
// or when the last pinned call leaves. False when the handle is unknown or
// closed already.
bool Close(uintptr_t handle);

// Whether the handle is unknown or closed: a call that returns because
// another thread closed its socket fails as an interrupted call, whatever
// the shutdown made the system report.
bool IsClosed(uintptr_t handle);

// The connect limit set for the handle (TCP_MAXRT), in milliseconds; 0 for
// none. Setting fails when the handle is unknown or closed.
bool SetConnectLimit(uintptr_t handle, unsigned milliseconds);
unsigned ConnectLimit(uintptr_t handle);

} // namespace sockhandles
