// SPDX-License-Identifier: MIT
// What a sender hears of the receiver's end of a connection, on the host's
// own sockets (kept apart from the layer's socket names).
#pragma once

#include <string>
#include <vector>

// An orderly close after a whole file, a reset after anything less.
enum class Heard { Close, Reset };

// Waits for the receiver's end of the connection fd: the first thing it
// sends is either the end of the stream or a reset.
Heard HearEnd(int fd);

// One sender: connects to the server, sends the pieces (each in a read of
// its own), ends its side of the stream and hears how the receiver ends it.
// A receiver that gives up early resets the connection under the sender's
// writes.
Heard DeliverAndHear(const std::vector<std::string>& pieces);
