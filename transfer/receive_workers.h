// SPDX-License-Identifier: MIT
// The threads that run receives. A worker serves the connections of one
// remote address (the receive budget's worker of it) until none waits; then
// it waits a while for the next address that needs a worker, so that a
// stream of connections costs no thread start and end each. Every address
// that needs a worker gets a thread of its own at once, a waiting one or a
// new one: no receive waits behind another.
#pragma once

#include "platform/base/base.h"

// At most this many workers wait for an address at once; the others end.
constexpr int WAITING_WORKERS_MOST = 128;

// Serves address (IPv4, network order) on a waiting worker, or on a new
// thread when none waits; false when no thread could be started.
bool RunReceiveWorker(ULONG address);
