// SPDX-License-Identifier: MIT
// Two processes, each in a network namespace of its own, joined by a veth
// pair: a device each, as far as the network can tell.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A child process in a network namespace of its own that waits for Go(), so
// that its network can be wired first.
//
// Entering: the child enters its namespace before it executes its program
// and waits for Go() there. Reporting: the program makes its namespace
// itself (the test support main does), reports ready by writing an int 0 to
// the descriptor named in ZAPREL_READY_FD, and waits for a byte on
// ZAPREL_GO_FD.
class NamespacedChild {
  public:
    enum Mode { Entering, Reporting };

    NamespacedChild() = default;
    ~NamespacedChild();
    NamespacedChild(const NamespacedChild&) = delete;
    NamespacedChild& operator=(const NamespacedChild&) = delete;

    // argv[0] is the program's path; env replaces the environment. Returns
    // once the child is in its namespace; false, with the reason, when it
    // could not get there.
    bool Start(Mode mode, const std::vector<std::string>& argv, std::vector<std::string> env,
               const std::string& workingDirectory, std::string* why);
    pid_t pid() const { return m_pid; }
    void Go();
    // The exit status, or -1 when the child is still running after timeoutMs.
    int Wait(int timeoutMs);
    void Kill();

  private:
    pid_t m_pid = -1;
    int m_go = -1;
};

// Whether a process's network namespace has a listener on this TCP port.
bool Listens(pid_t pid, int port);

// Joins the namespaces of two processes with a veth pair, one end each,
// with the given addresses (CIDR), and brings every link up.
bool WireVethPair(pid_t a, const std::string& addressA, pid_t b, const std::string& addressB,
                  std::string* why);
