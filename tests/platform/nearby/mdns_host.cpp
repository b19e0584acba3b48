// SPDX-License-Identifier: MIT
// Pretend computers with their own system bus and Avahi daemon.
#include "tests/platform/nearby/mdns_host.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/bus_config.h"

namespace {

// IPv4 only, no wide area, nothing published but what clients ask for.
const char kAvahiConfig[] = R"([server]
host-name=NAME
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
)";

// Runs inside the new namespaces: a private /run (the daemon's pid file and
// socket), loopback up, the bus in the foreground.
const char kHostScript[] = "mount -t tmpfs tmpfs /run && ip link set lo up && "
                           "exec dbus-daemon --config-file=\"$1/bus.conf\" --nofork --nopidfile";

// Replaces every occurrence. The search goes on after the inserted text, so a replacement that
// contains the placeholder, such as "NAME1" for "NAME", is not replaced again without end. The
// text searched for must not be empty, or the loop would never finish.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.replace(at, what.size(), with), at += with.size();
    return text;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return bool(out);
}

// A file that cannot be opened reads as empty text. The callers rely on this while they poll for a
// log, a pid file or a process that may not be there.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The condition is tested before the clock, so one that already holds succeeds even with no time
// left. A slow condition can overrun the limit, since it is not interrupted.
bool WaitFor(const std::function<bool()>& condition, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ended: no such process, or one that only waits to be reaped.
bool Gone(pid_t pid) {
    std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // The state letter stands two characters after the parenthesis that closes the command name.
    // The name may itself contain one, as in "42 (a) b) Z 1", so the last is searched for.
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// The name goes into a shell command unquoted, so it must be a plain program name.
bool OnPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

std::string WhyNoMdnsHosts() {
    if (geteuid() != 0)
        return "needs root for network and mount namespaces";
    for (const char* program : {"avahi-daemon", "dbus-daemon", "unshare", "nsenter", "ip"}) {
        if (!OnPath(program))
            return std::string(program) + " is not installed (scripts/install-deps test)";
    }
    // Being root is not enough in some containers, so the namespaces are really created once,
    // around a command that ends at once.
    if (std::system("unshare -n -m --propagation private true >/dev/null 2>&1") != 0)
        return "unshare of a network and mount namespace is refused here";
    return {};
}

MdnsHost::~MdnsHost() {
    if (pid_ > 0) {
        // The daemon goes first: its pid file is reached through /proc/<pid_>/root, which is lost
        // once the bus process is dead.
        StopDaemon();
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool MdnsHost::Start(const std::string& dir, const std::string& name, std::string* why) {
    dir_ = dir;
    name_ = name;
    // The result is not checked: an existing folder is fine, and one that could not be made shows
    // when the files are written.
    mkdir(dir.c_str(), 0755);
    if (!WriteText(dir + "/bus.conf",
                   OpenBusConfiguration("system", "unix:path=" + dir + "/bus")) ||
        !WriteText(dir + "/avahi.conf", Replace(kAvahiConfig, "NAME", name))) {
        *why = "cannot write the configuration in " + dir;
        return false;
    }
    // unshare, the shell and dbus-daemon replace one another by exec, so pid_ ends up as the bus
    // itself, and its namespaces can be entered through it.
    pid_ = fork();
    if (pid_ == 0) {
        execlp("unshare", "unshare", "-n", "-m", "--propagation", "private", "sh", "-c",
               kHostScript, "sh", dir.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Only the socket file is looked for, so a child that fails early costs the full ten seconds.
    // pid_ stays set after a timeout, and the destructor ends the process.
    if (pid_ < 0 || !WaitFor([&] { return access((dir + "/bus").c_str(), F_OK) == 0; }, 10000)) {
        *why = "the host's system bus did not start";
        return false;
    }
    return true;
}

bool MdnsHost::StartDaemon(std::string* why) {
    // Each start logs to a file of its own, which says when it is up.
    const std::string log = dir_ + "/avahi-" + std::to_string(++daemons_) + ".log";
    const std::string command =
        "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress() + " avahi-daemon -f " + dir_ +
        "/avahi.conf --no-chroot --no-drop-root --no-rlimits --no-proc-title >" + log + " 2>&1 &";
    const std::string enter =
        "nsenter -t " + std::to_string(pid_) + " -n -m sh -c '" + command + "'";
    // The daemon runs in the background, so the exit status says nothing about its start; the log
    // does. With numbered logs a restart cannot match the line of an earlier run.
    if (std::system(enter.c_str()) != 0 ||
        !WaitFor([&] { return ReadText(log).find("Server startup complete") != std::string::npos; },
                 15000)) {
        *why = "avahi-daemon did not start: " + ReadText(log);
        return false;
    }
    return true;
}

void MdnsHost::StopDaemon() {
    const std::string pidFile = "/proc/" + std::to_string(pid_) + "/root/run/avahi-daemon/pid";
    pid_t daemon = (pid_t)std::atoi(ReadText(pidFile).c_str());
    // No pid file reads as 0, which means nothing to stop. Passing 0 to kill would signal the
    // test's own process group.
    if (daemon <= 0)
        return;
    kill(daemon, SIGTERM);
    // The daemon is no child of this process, so waitpid cannot be used and its state is polled.
    WaitFor([&] { return Gone(daemon); }, 10000);
    // A pid file left behind would make a later call signal a process that no longer exists, or
    // another that got its number.
    unlink(pidFile.c_str());
}
