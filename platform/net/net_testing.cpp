// Test hooks of the socket layer.
#include "platform/net/net_testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/net/net_points.h"
#include "platform/net/socket_handles.h"

namespace {

// Switches the socket layer's test points and supplies a resolver that reads a hosts file in place
// of the host's own. Most setters just store into an atomic that the socket layer reads later. The
// file's path and the hold on lookups share one lock, and a held lookup sleeps on the condition
// variable until the hold is lifted.
std::mutex s_hostsLock;
std::string s_hostsFile;
std::condition_variable s_released;
bool s_holdLookups = false;
int s_heldLookups = 0;

// A lookup that finds no hold raises and lowers the count without letting go of the lock, so
// others see only lookups that really had to wait.
void WaitWhileHeld() {
    std::unique_lock<std::mutex> hold(s_hostsLock);
    ++s_heldLookups;
    s_released.wait(hold, [] { return !s_holdLookups; });
    --s_heldLookups;
}

// Looks name up in the test's hosts file: every address listed for it
// (names compare without regard to case, as DNS names do).
int ResolveFromHostsFile(const char* name, uint32_t* addresses, int max, int* error) {
    WaitWhileHeld();
    int count = 0;
    try {
        std::string file;
        {
            std::lock_guard<std::mutex> hold(s_hostsLock);
            // Copied so that the file is read without the lock. The path is taken after the wait,
            // so one set during a hold applies to the lookups held.
            file = s_hostsFile;
        }
        std::ifstream in(file);
        std::string line;
        while (count < max && std::getline(in, line)) {
            // Without a # the whole line is kept. Blank lines and IPv6 addresses then fail the
            // parse below and are skipped.
            line = line.substr(0, line.find('#'));
            std::istringstream fields(line);
            std::string dotted, listed;
            in_addr address{};
            if (!(fields >> dotted) || inet_pton(AF_INET, dotted.c_str(), &address) != 1)
                continue;
            while (fields >> listed) {
                if (strcasecmp(listed.c_str(), name) == 0) {
                    addresses[count++] = address.s_addr;
                    // One address per line, even if the name is listed twice on it; further lines
                    // can add more.
                    break;
                }
            }
        }
    } catch (...) {
        *error = 10055; // no buffer space
        return -1;
    }
    if (count == 0) {
        *error = 11001; // host not found
        return -1;
    }
    return count;
}

} // namespace

size_t OpenSocketCount() {
    return sockhandles::Count();
}

int SocketLayerStartCount() {
    return netpoints::StartCount();
}

void SetSocketLayerStartError(int error) {
    netpoints::g_failStartWith = error;
}

void NetTestSetHostsFile(const char* path) {
    {
        std::lock_guard<std::mutex> hold(s_hostsLock);
        s_hostsFile = path ? path : "";
    }
    // Set after the path, so a lookup that reaches the new resolver finds the path in place.
    netpoints::g_resolver = path ? ResolveFromHostsFile : nullptr;
}

void SetReceiveTimeoutOverride(unsigned milliseconds) {
    netpoints::g_receiveTimeout = milliseconds;
}

void SetConnectLimitOverride(unsigned milliseconds) {
    netpoints::g_connectLimit = milliseconds;
}

void NetTestHoldLookups(bool hold) {
    {
        std::lock_guard<std::mutex> guard(s_hostsLock);
        s_holdLookups = hold;
    }
    s_released.notify_all();
}

int NetTestHeldLookups() {
    std::lock_guard<std::mutex> guard(s_hostsLock);
    return s_heldLookups;
}

void FailNextAccepts(int errnoValue, int count) {
    // The value goes in before the count, because an accept takes from the count first and then
    // reads the value. With a count of 2, two accepts fail and the third goes ahead.
    netpoints::g_acceptErrno = errnoValue;
    netpoints::g_acceptFailures = count;
}

int PendingAcceptFailures() {
    return netpoints::g_acceptFailures.load();
}

void SetCloseSocketObserver(void (*observer)(SOCKET)) {
    netpoints::g_closeObserver = observer;
}

void SetKernelCopyUnavailable(bool unavailable) {
    netpoints::g_kernelCopyOff = unavailable;
}
