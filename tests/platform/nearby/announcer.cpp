// SPDX-License-Identifier: MIT
// Another copy's announcement for the nearby tests: announces _zaprel._tcp
// through the real nearby service under the host name given, as a program
// would, and keeps it until its input ends (a line "withdraw" takes it back
// first). DBUS_SYSTEM_BUS_ADDRESS names the daemon's bus.
//   nearby_announcer HOSTNAME
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sched.h>
#include <string>
#include <unistd.h>

#include "platform/nearby/nearby.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nearby_announcer HOSTNAME\n");
        return 2;
    }
    // A host name of its own, as another computer has.
    if (unshare(CLONE_NEWUTS) != 0 || sethostname(argv[1], std::strlen(argv[1])) != 0) {
        std::perror("nearby_announcer: host name");
        return 1;
    }
    SHNEARBYSERVICE service = {};
    service.cbSize = sizeof service;
    service.pszType = L"_zaprel._tcp";
    service.wPort = 2904;
    service.pszText = L"version=1.1";
    if (!SHAnnounceNearby(&service))
        return 1;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "withdraw")
            SHWithdrawNearby();
    }
    _exit(0);
}
