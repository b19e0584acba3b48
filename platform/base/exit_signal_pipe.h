// SPDX-License-Identifier: MIT
// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP), each
// written as one byte, its number, into a pipe whose read end the caller
// watches: a signal handler may do next to nothing itself. The next such
// signal after one is caught ends the process, as it would by default.
#pragma once

// Starts catching them; the pipe's read end, or -1 when no pipe could be
// made (the signals then do what they do by default). nonBlockingRead: the
// read end does not block. Called once.
int CatchExitSignalsIntoPipe(bool nonBlockingRead);
