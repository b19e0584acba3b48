// SPDX-License-Identifier: MIT
// The program without a window: a receiver and a sender run from a
// terminal, a script or the user's service manager, and a look for nearby
// computers. They run the window's own transfer workers, which report
// through the terminal's face of the status surface (terminal_face.h).
#pragma once

#include "platform/entry/console_command.h"

// zaprel receive: listens until SIGTERM, SIGINT or SIGHUP; 0 then, 1 when
// it cannot run (another copy receives, no store directory, no server).
int ReceiveWithoutWindow(const ConsoleCommand& command);
// zaprel send: 0 when every file was sent, 1 when any was not.
int SendWithoutWindow(const ConsoleCommand& command);
// zaprel nearby: 0 once it has looked, 1 when it cannot look.
int ListNearbyComputers(const ConsoleCommand& command);
