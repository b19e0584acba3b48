// SPDX-License-Identifier: MIT
// The process's command line and its display, read before the window system
// starts so that --help, --version and a wrong argument need no display.
#pragma once

#include <string>
#include <vector>

#include "platform/entry/console_command.h"

enum class StartRequest {
    Run,     // start the program (with the files given, if any)
    Console, // run a console mode (`console`), with no window system
    Help,    // print the usage on standard output, exit 0
    Version, // print the version on standard output, exit 0
    Usage,   // a wrong command line: `error` on standard error, exit 2
};

struct StartCommand {
    StartRequest request;
    // With Run: the file arguments that name readable regular files, as
    // device paths ("\home\ann\x.txt"), absolute, in the order given.
    std::vector<std::wstring> files;
    // With Usage: the one line that says what is wrong, with its line feed.
    // With Run: a line for each file argument left out, and why.
    std::string error;
    // With Run: every file argument a device path can name, in the order
    // given, those left out among them: the window says what it left out.
    std::vector<std::wstring> given;
    // With Console: the mode and what it was given.
    ConsoleCommand console;
};

// Reads argv: nothing, --help (-h) or --version alone, file arguments
// ("--" first for names that begin with "-"), or a console mode: "receive",
// "send" or "nearby" first, then its arguments (--help alone after it asks
// for the usage). Each file argument that does not name a readable regular
// file is left out with a line that says why; an option that is not known,
// or file arguments of which no device path can name any, make a Usage
// request. A console mode's wrong argument is a Usage request too; a FILE of
// `send` that cannot be sent is not: it is named as not sent.
StartCommand ReadCommandLine(int argc, char** argv);

extern const char kUsageText[];
extern const char kVersionText[];

// The line for a window system that could not start: the display it tried
// (DISPLAY, WAYLAND_DISPLAY) or, when none is named, how to name one.
std::string NoDisplayText();

// True when the environment names a display or a window platform to use.
bool DisplayNamed();
