// SPDX-License-Identifier: MIT
// The gtest main of tests that use windows or the network: isolates the
// process first (see test_support.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace {

bool s_ownNamespace = false;
std::string s_tempDirectory;

bool WriteFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok;
}

bool BringUpLoopback(std::string* why) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags |= IFF_UP | IFF_RUNNING;
        ok = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok)
        *why = std::string("bringing up lo: ") + std::strerror(errno);
    close(fd);
    return ok;
}

bool EnterOwnNetworkNamespace(std::string* why) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNET) != 0) {
            *why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            return false;
        }
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            *why = std::string("unshare(CLONE_NEWUSER|CLONE_NEWNET): ") + std::strerror(errno);
            return false;
        }
        // The same user and group inside, so files keep their owner.
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            *why = std::string("writing the id maps: ") + std::strerror(errno);
            return false;
        }
    }
    return BringUpLoopback(why);
}

// Without a namespace of its own the process shares port 2904 with every other
// test process: hold the "port2904" lock so that they run one at a time. The
// lock's descriptor stays open across exec and its number is passed down, so
// a test that starts itself again (a second session of the program) hands
// the lock to that child instead of waiting for itself.
const char kPortLockVariable[] = "ZAPREL_TEST_PORT_LOCK_FD";

void HoldPortLock() {
    std::string path = std::filesystem::temp_directory_path().string() + "/zaprel-port2904-" +
                       std::to_string(geteuid()) + ".lock";
    if (const char* inherited = std::getenv(kPortLockVariable)) {
        // The parent's descriptor, if it still is that file: flock on the
        // same open file takes the lock it already holds at once.
        int fd = std::atoi(inherited);
        struct stat held, file;
        if (fd > 2 && fstat(fd, &held) == 0 && stat(path.c_str(), &file) == 0 &&
            held.st_dev == file.st_dev && held.st_ino == file.st_ino &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            return;
    }
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return;
    flock(fd, LOCK_EX); // held until the process ends
    setenv(kPortLockVariable, std::to_string(fd).c_str(), 1);
}

bool MakeTempDirectories() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zaprel-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    s_tempDirectory = pattern;
    std::string config = s_tempDirectory + "/config", runtime = s_tempDirectory + "/runtime",
                home = s_tempDirectory + "/home";
    if (mkdir(config.c_str(), 0700) != 0 || mkdir(runtime.c_str(), 0700) != 0 ||
        mkdir(home.c_str(), 0700) != 0)
        return false;
    // A home of its own too: folders the program makes there (the download
    // folder) never appear in the user's.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // No test reaches the user's session bus: notifications go nowhere unless
    // a test starts a bus of its own.
    std::string noBus = "unix:path=" + runtime + "/no-bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    // Nor the host's system bus: no copy under test announces itself on the
    // host's network through its Avahi daemon.
    std::string noSystemBus = "unix:path=" + runtime + "/no-system-bus";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", noSystemBus.c_str(), 1);
    return true;
}

} // namespace

namespace testsupport {
bool HasOwnNetworkNamespace() {
    return s_ownNamespace;
}
const std::string& TempDirectory() {
    return s_tempDirectory;
}
} // namespace testsupport

int main(int argc, char** argv) {
    if (!MakeTempDirectories()) {
        std::fprintf(stderr, "zaprel_test_support: cannot make the temporary folders: %s\n",
                     std::strerror(errno));
        return 1;
    }
    std::string why;
    // The benchmark's drivers run in namespaces it made and wired itself.
    const bool keepNetwork = std::getenv("ZAPREL_TEST_KEEP_NETWORK") != nullptr;
    s_ownNamespace = keepNetwork || EnterOwnNetworkNamespace(&why);
    if (!s_ownNamespace) {
        std::fprintf(stderr,
                     "zaprel_test_support: no network namespace of its own (%s); this test "
                     "shares port 2904 with the host and runs one at a time\n",
                     why.c_str());
        HoldPortLock();
    }
    testing::InitGoogleTest(&argc, argv);
    int code = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    std::error_code ignored;
    std::filesystem::remove_all(s_tempDirectory, ignored);
    _exit(code);
}
