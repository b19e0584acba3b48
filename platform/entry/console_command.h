// SPDX-License-Identifier: MIT
// What the program's console modes are started with: `zaprel receive`,
// `zaprel send` and `zaprel nearby`, which run without a window system. The
// command line is read and checked before anything starts (command_line.h).
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

enum class ConsoleMode {
    Receive, // receive [--store DIR] [--from ADDRESS]...
    Send,    // send HOST FILE...
    Nearby,  // nearby [--wait SECONDS]
};

// One FILE of `zaprel send`: its device path, or why it cannot be sent, in
// one line without its line feed ("/tmp/x does not exist").
struct ConsoleFile {
    std::wstring path;
    std::string refused;
};

struct ConsoleCommand {
    ConsoleMode mode = ConsoleMode::Receive;
    // Receive: --store, an existing directory's device path (empty: not
    // given), and each --from address, dotted, in the order given.
    std::wstring store;
    std::vector<std::wstring> from;
    // Send: HOST as given, and each FILE in the order given.
    std::wstring host;
    std::vector<ConsoleFile> files;
    // Nearby: how long to look; --wait, or the time a look takes.
    DWORD waitMs = 0;
    bool waitGiven = false;
};

// The program's entry in a console mode (the layer's main calls it with no
// window system started); returns the process's exit status.
int ConsoleMain(const ConsoleCommand& command);
