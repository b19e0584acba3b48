// The process's command line and its display, read before the window system
// starts so that --help, --version and a wrong argument need no display.
#pragma once

#include <string>

enum class StartRequest {
    Run,     // start the program (with a file when one was given)
    Help,    // print the usage on standard output, exit 0
    Version, // print the version on standard output, exit 0
    Usage,   // a wrong command line: the usage on standard error, exit 2
};

struct StartCommand {
    StartRequest request;
    // With Run: the one file argument as a device path ("\home\ann\x.txt"),
    // absolute; empty when none was given.
    std::wstring file;
};

// Reads argv: nothing, --help, --version, or one argument that names a
// regular file. Anything else is a Usage request.
StartCommand ReadCommandLine(int argc, char** argv);

extern const char kUsageText[];
extern const char kVersionText[];
extern const char kNoDisplayText[];

// True when the environment names a display or a window platform to use.
bool DisplayNamed();
