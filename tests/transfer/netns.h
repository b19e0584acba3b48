// Each test process that listens on port 2904 does so in a network namespace
// of its own, with only the loopback interface up; where one cannot be made
// the processes take turns through a lock file instead.
#pragma once

#include <string>

// Call first in main, before any thread starts. Returns false (and says why)
// when no namespace could be made and the lock file was taken instead.
bool EnterPrivateNetwork(std::string* why);
// Whether this process runs in a namespace of its own.
bool HasPrivateNetwork();
