// SPDX-License-Identifier: MIT
// The entry of the console modes.
#include "app/headless/headless.h"

int ConsoleMain(const ConsoleCommand& command) {
    switch (command.mode) {
    case ConsoleMode::Receive:
        return ReceiveWithoutWindow(command);
    case ConsoleMode::Send:
        return SendWithoutWindow(command);
    case ConsoleMode::Nearby:
        return ListNearbyComputers(command);
    }
    return 2;
}
