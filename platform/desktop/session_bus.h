// SPDX-License-Identifier: MIT
// The user's session bus, which the desktop calls speak over.
#pragma once

// Without a session bus address in the environment, the bus library would
// launch a bus daemon of its own at the first call (the desktop calls, and
// the window system's own), one that outlives the program. Called once at
// start, before the window system and before any thread: points the process
// at the place where the user's bus listens when there is one
// ($XDG_RUNTIME_DIR/bus), so that a missing bus only fails the calls, as a
// missing service does, and nothing is launched.
void KeepSessionBusFromLaunching();
