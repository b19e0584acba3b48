// SPDX-License-Identifier: MIT
// Namespaced children and the veth pair between them, wired with ip(8).
#include "tests/twodevice/netpair.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

// Starts a child that stops before its real work, lets the caller wire its network, then releases
// it. Start returns once the child has reported over the ready pipe; WireVethPair then uses the
// pids of two such children, and Go lets each one run. Wait and Kill both reap the child and clear
// m_pid. Pointers builds the null-terminated arrays exec needs; they point into the given strings,
// which must outlive them unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Runs a command (no shell); true when it exits 0.
bool Run(std::vector<std::string> argv, std::string* why) {
    std::vector<char*> args = Pointers(argv);
    pid_t pid = fork();
    if (pid == 0) {
        // Searches PATH; if exec fails, the 127 makes the parent's check below return false.
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : argv)
            line += a + " ";
        *why = "failed: " + line;
        return false;
    }
    return true;
}

} // namespace

NamespacedChild::~NamespacedChild() {
    Kill();
}

bool NamespacedChild::Start(Mode mode, const std::vector<std::string>& argv,
                            std::vector<std::string> env, const std::string& workingDirectory,
                            std::string* why) {
    // The child's ends stay open across exec only when the program itself
    // reports.
    const int childFlags = mode == Reporting ? 0 : O_CLOEXEC;
    // ready carries one int from child to parent, 0 for success; go carries one byte back.
    int ready[2], go[2];
    if (pipe2(ready, O_CLOEXEC) < 0 || pipe2(go, O_CLOEXEC) < 0) {
        *why = std::strerror(errno);
        return false;
    }
    // Only the child's two ends lose close-on-exec. The variables must be added before
    // Pointers(env) runs, since a later push_back could move the strings.
    if (childFlags == 0) {
        fcntl(ready[1], F_SETFD, 0);
        fcntl(go[0], F_SETFD, 0);
        env.push_back("ZAPREL_READY_FD=" + std::to_string(ready[1]));
        env.push_back("ZAPREL_GO_FD=" + std::to_string(go[0]));
    }
    std::vector<std::string> argStrings = argv;
    // Built before fork because the child may not allocate memory.
    std::vector<char*> args = Pointers(argStrings), envp = Pointers(env);
    const char* dir = workingDirectory.c_str();

    m_pid = fork();
    if (m_pid == 0) {
        // Only async-signal-safe calls from here on.
        if (chdir(dir) != 0)
            _exit(111);
        if (mode == Entering) {
            // The errno travels through the pipe so the parent can name the reason.
            int error = unshare(CLONE_NEWNET) == 0 ? 0 : errno;
            (void)!write(ready[1], &error, sizeof error);
            char c;
            if (error != 0 || read(go[0], &c, 1) != 1)
                _exit(111);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // With the parent's copy closed, the read below returns 0 if the child dies without reporting,
    // instead of blocking forever.
    close(ready[1]);
    close(go[0]);
    m_go = go[1];
    int error = -1;
    bool ok = m_pid > 0 && read(ready[0], &error, sizeof error) == (ssize_t)sizeof error;
    close(ready[0]);
    // error is still -1 when nothing arrived; strerror then gets EPERM.
    if (!ok || error != 0) {
        *why = mode == Entering ? std::string("cannot make a network namespace: ") +
                                      std::strerror(error > 0 ? error : EPERM)
                                : std::string("the program did not report ready");
        Kill();
        return false;
    }
    return true;
}

bool Listens(pid_t pid, int port) {
    // The namespace's TCP table: local address and port in hex, state 0A
    // for a listener.
    FILE* table = std::fopen(("/proc/" + std::to_string(pid) + "/net/tcp").c_str(), "r");
    if (!table)
        return false;
    char line[512];
    bool found = false;
    unsigned address, localPort, state;
    // Port 2904 appears as 0B58. Starred fields are not counted, so a full row gives 3 and the
    // heading line fails to match. This table holds IPv4 sockets only.
    while (!found && std::fgets(line, sizeof line, table))
        found = std::sscanf(line, " %*d: %x:%x %*x:%*x %x", &address, &localPort, &state) == 3 &&
                (int)localPort == port && state == 0x0A;
    std::fclose(table);
    return found;
}

void NamespacedChild::Go() {
    // A second call does nothing, as m_go is -1 by then.
    if (m_go >= 0) {
        (void)!write(m_go, "g", 1);
        close(m_go);
        m_go = -1;
    }
}

int NamespacedChild::Wait(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pid > 0) {
        int status = 0;
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // Once reaped, the pid may be reused, so Kill must no longer signal it.
            m_pid = -1;
            // A child ended by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void NamespacedChild::Kill() {
    if (m_go >= 0) {
        close(m_go);
        m_go = -1;
    }
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        // Blocks until the child is gone, so no zombie stays behind.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

// Both processes must be alive and already in their own namespaces, as after a successful Start.
bool WireVethPair(pid_t a, const std::string& addressA, pid_t b, const std::string& addressB,
                  std::string* why) {
    // Names unique to this test process; the ends leave its namespace at once.
    const std::string endA = "zpa" + std::to_string(getpid() % 100000);
    const std::string endB = "zpb" + std::to_string(getpid() % 100000);
    const std::string pidA = std::to_string(a), pidB = std::to_string(b);
    if (!Run({"ip", "link", "add", endA, "type", "veth", "peer", "name", endB}, why))
        return false;
    bool ok = Run({"ip", "link", "set", endA, "netns", pidA}, why) &&
              Run({"ip", "link", "set", endB, "netns", pidB}, why);
    if (!ok) {
        Run({"ip", "link", "del", endA}, why);
        return false;
    }
    // Addresses are set only after the move, because an interface loses them when it changes
    // namespace. Loopback starts down in a new namespace, so it is raised too.
    for (auto [pid, end, address] : {std::tuple{pidA, endA, addressA}, {pidB, endB, addressB}}) {
        const std::string ns = "--net=/proc/" + pid + "/ns/net";
        if (!Run({"nsenter", ns, "ip", "addr", "add", address, "dev", end}, why) ||
            !Run({"nsenter", ns, "ip", "link", "set", end, "up"}, why) ||
            !Run({"nsenter", ns, "ip", "link", "set", "lo", "up"}, why))
            return false;
    }
    return true;
}
