// SPDX-License-Identifier: MIT
// The console of a program run from a terminal, a script or a service
// manager: its standard handles, whether one of them is a terminal and how
// wide that is, and the control events that ask the program to end.
#pragma once

#include "platform/base/base.h"

typedef short SHORT;

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)

// The process's standard input, output or error; INVALID_HANDLE_VALUE for
// any other number.
HANDLE GetStdHandle(DWORD stdHandle);

// Output is processed as a terminal does (line feeds, carriage returns).
#define ENABLE_PROCESSED_OUTPUT 0x0001
// TRUE, with the mode, when the handle is a terminal; FALSE when it is a
// file, a pipe or a socket (a script's or a service manager's).
BOOL GetConsoleMode(HANDLE console, LPDWORD mode);

struct COORD {
    SHORT X;
    SHORT Y;
};
struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
};
// What is known of a terminal: its size in characters (dwSize, and the
// window srWindow over all of it); the cursor and attributes are not.
struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};
// FALSE when the handle is no terminal, or the terminal gives no size.
BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info);

// The events: Ctrl+C (SIGINT), the terminal closing (SIGHUP), and the
// system or the service manager ending the program (SIGTERM).
#define CTRL_C_EVENT 0
#define CTRL_CLOSE_EVENT 2
#define CTRL_SHUTDOWN_EVENT 6

typedef BOOL (*PHANDLER_ROUTINE)(DWORD ctrlType);
// Adds (or with add FALSE removes) a handler of the events. Each event is
// handed to the handlers on a thread of its own, the one added last first,
// until one returns TRUE; the program goes on meanwhile, and ends itself.
// When none takes it the process ends as the signal ends it. A second
// event of the same kind, once the first was taken, ends the process at
// once. FALSE when the events cannot be caught.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
