// A private network namespace for the test process.
#include "tests/transfer/netns.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Tries to move the test process into a network namespace of its own, and otherwise asks for a
// file lock so that such processes take turns. The flag records which of the two happened.
bool s_private = false;

bool BringUpLoopback() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first, so that the two new ones are added to them and do not
    // replace them.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return ok;
}
} // namespace

bool EnterPrivateNetwork(std::string* why) {
    if (unshare(CLONE_NEWNET) == 0 && BringUpLoopback()) {
        s_private = true;
        return true;
    }
    *why = std::string("no network namespace (") + std::strerror(errno) +
           "): tests that listen take turns";
    // Held until the process ends.
    int lock = open("/tmp/zaprel-test-port-2904.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0)
        flock(lock, LOCK_EX);
    return false;
}

bool HasPrivateNetwork() {
    return s_private;
}
