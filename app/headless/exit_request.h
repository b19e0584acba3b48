// SPDX-License-Identifier: MIT
// The end of a console mode that runs until it is asked to end: Ctrl+C, the
// terminal closing, or the system or the service manager ending it (SIGINT,
// SIGHUP, SIGTERM), or an end of its own.
#pragma once

// From now on such a request ends WaitForExitRequest; with stopTransfers,
// it also breaks off every running transfer at once (and those that begin
// after it), as Exit does. False when the requests cannot be caught.
bool CatchExitRequests(bool stopTransfers);
// Asks for the end from within the program (its server ended, say).
void RequestExit();
// Waits for the end; true when it was asked for from outside.
bool WaitForExitRequest();
