// SPDX-License-Identifier: MIT
// What the server's listening socket is given for the receives it accepts.
#pragma once

#include "platform/net/winsock.h"

// Gives the listening socket the probes, the reset at close and the time
// limit of the first read that a receive's connection needs, which the
// connections it accepts start with: a worker then sets only those its
// limits change, and a burst of small files costs fewer system calls. It
// hands out each connection once bytes have come on it.
void PrepareListener(SOCKET listener);
