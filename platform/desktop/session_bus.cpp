// SPDX-License-Identifier: MIT
// The session bus address the process starts with.
#include "platform/desktop/session_bus.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

void KeepSessionBusFromLaunching() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return;
    // Where a user's bus listens: the runtime directory, and without one
    // the directory the system would have given this user.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string directory =
        runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(getuid());
    std::string userBus = "unix:path=" + directory + "/bus";
    // Without the memory for it the variable stays unset, and the bus
    // library looks for a bus as it would have without this call.
    setenv("DBUS_SESSION_BUS_ADDRESS", userBus.c_str(), 1);
}
