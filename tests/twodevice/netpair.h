// Two processes, each in a network namespace of its own, joined by a veth
// pair: a device each, as far as the network can tell.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A child process that enters a network namespace of its own at once and
// waits for Go() before it executes its program, so that its network can be
// wired first.
class NamespacedChild {
  public:
    NamespacedChild() = default;
    ~NamespacedChild();
    NamespacedChild(const NamespacedChild&) = delete;
    NamespacedChild& operator=(const NamespacedChild&) = delete;

    // argv[0] is the program's path; env replaces the environment. False,
    // with the reason, when no namespace could be made.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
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

// Joins the namespaces of two processes with a veth pair, one end each,
// with the given addresses (CIDR), and brings every link up.
bool WireVethPair(pid_t a, const std::string& addressA, pid_t b, const std::string& addressB,
                  std::string* why);
