// SPDX-License-Identifier: MIT
// A pretend computer for the nearby service's tests: a network namespace and
// a mount namespace of its own, with its own system bus and, when asked, its
// own Avahi daemon. Its bus socket lies in a folder the test can reach, so a
// process anywhere reaches "its" daemon through DBUS_SYSTEM_BUS_ADDRESS.
#pragma once

#include <string>
#include <sys/types.h>

class MdnsHost {
  public:
    MdnsHost() = default;
    ~MdnsHost();
    MdnsHost(const MdnsHost&) = delete;
    MdnsHost& operator=(const MdnsHost&) = delete;

    // Starts the namespaces and the bus, in `dir`, for host name `name`;
    // false, with the reason, when this machine cannot.
    bool Start(const std::string& dir, const std::string& name, std::string* why);
    // The Avahi daemon: started (and running once it has joined the bus and
    // its network), stopped.
    bool StartDaemon(std::string* why);
    void StopDaemon();

    pid_t pid() const { return pid_; }
    std::string busAddress() const { return "unix:path=" + dir_ + "/bus"; }

  private:
    pid_t pid_ = -1;
    int daemons_ = 0;
    std::string dir_, name_;
};

// Why the nearby tests cannot run here, or empty when they can.
std::string WhyNoMdnsHosts();
