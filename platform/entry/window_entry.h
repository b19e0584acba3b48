// SPDX-License-Identifier: MIT
// The window's side of the program lives in a module of its own
// (zaprel-window.so), which the entry loads only to open the window: the
// modes without a window never load the window system's libraries, and start
// in moments. The module's code calls the rest of the program in the
// executable, which exports it.
#pragma once

#include "platform/entry/command_line.h"

// The module's file, beside the executable (a build) or where the
// installation puts it relative to the executable's folder.
#define ZAPREL_WINDOW_MODULE "zaprel-window.so"
// Its entry: starts the window system, runs WinMain with the files of the
// command line, and returns WinMain's code; the window's messages when no
// display can be opened are its own.
#define ZAPREL_WINDOW_ENTRY "ZaprelWindowMain"
extern "C" int ZaprelWindowMain(int argc, char** argv, const StartCommand* command);
typedef int (*WINDOW_ENTRY)(int argc, char** argv, const StartCommand* command);
