// What the socket layer asks of its test points (net_points.h): each answers
// "off" until a test turns it on.
#pragma once

#include <cstdint>

namespace nethooks {

// The receive timeout to use in place of the one asked for; 0 when off.
unsigned ReceiveTimeoutOverride();
// The connect limit to use in place of a socket's TCP_MAXRT; 0 when off.
unsigned ConnectLimitOverride();
// The errno value the next accept fails with before it waits; 0 when none.
int TakeAcceptFailure();
// Tells the close observer, if any, that a handle is being closed.
void NoteClose(uintptr_t handle);

} // namespace nethooks
