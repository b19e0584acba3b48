// The process's command line and its display, read before the window system
// starts so that --help, --version and a wrong argument need no display.
#pragma once

#include <string>

enum class StartRequest {
    Run,     // start the program (with a file when one was given)
    Help,    // print the usage on standard output, exit 0
    Version, // print the version on standard output, exit 0
    Usage,   // a wrong command line: `error` on standard error, exit 2
};

struct StartCommand {
    StartRequest request;
    // With Run: the one file argument as a device path ("\home\ann\x.txt"),
    // absolute; empty when none was given.
    std::wstring file;
    // With Usage: the one line that says what is wrong, with its line feed.
    std::string error;
};

// Reads argv: nothing, --help (-h), --version, or one argument that names a
// readable regular file. Anything else is a Usage request that says why.
StartCommand ReadCommandLine(int argc, char** argv);

extern const char kUsageText[];
extern const char kVersionText[];

// The line for a window system that could not start: the display it tried
// (DISPLAY, WAYLAND_DISPLAY) or, when none is named, how to name one.
std::string NoDisplayText();

// True when the environment names a display or a window platform to use.
bool DisplayNamed();
