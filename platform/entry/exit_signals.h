// SPDX-License-Identifier: MIT
// The signals that ask the program to end (SIGTERM at logout, SIGINT, SIGHUP)
// close its message boxes and its dialogs as the window's close button
// would, whatever is open, so that the program ends its own way; a second
// such signal ends the process at once.
#pragma once

// Installs the handlers; call once the Qt application exists.
void CloseDialogsOnExitSignals();
