// SPDX-License-Identifier: MIT
// What the desktop's launcher hands a program it starts, so that the first
// window of that launch may take the focus and the launch's feedback (a busy
// cursor, a spinner in the panel) ends when it shows: a Wayland compositor's
// activation token (XDG_ACTIVATION_TOKEN), an X11 startup ID
// (DESKTOP_STARTUP_ID, the startup notification protocol), or both. A copy
// that hands over to the copy that runs passes them on; the one whose window
// comes to the front uses them, once.
#pragma once

#include <string>

struct LaunchTokens {
    // The compositor's leave for the launch's window to take the focus.
    std::string activationToken;
    // The X11 launch: its feedback runs until a window ends it; its "_TIME"
    // part is the time of the user's action that started it.
    std::string startupId;
};

// The tokens of the launch that started this process, until they are
// forgotten. The environment's are moved here at each call, so that no
// program this process starts inherits them. The startup ID is also read
// before main: the X11 window system, set up at the start of main, takes it
// out of the environment for the process's own first window.
LaunchTokens PendingLaunchTokens();
// A token was used (handed to another copy, or its launch ended): no later
// call gets it.
void ForgetActivationToken();
void ForgetStartupId();
