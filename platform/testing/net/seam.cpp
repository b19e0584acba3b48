// SPDX-License-Identifier: MIT
// The socket layer's seam for tests (sys_net.h): sockets counted, start-ups
// and accepts that fail on request, a hosts file in the resolver's place,
// shorter receive timeouts or a receive clock of the test's own, kernel
// copies refused or cut short. Otherwise the host's own calls.
#include "platform/net/sys_net.h"
#include "platform/testing/net/net_testing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

std::atomic<long> s_openSockets{0};
std::atomic<int> s_starts{0};
std::atomic<int> s_failStartWith{0};
std::atomic<int> s_acceptErrno{0};
std::atomic<int> s_acceptFailures{0};
std::atomic<unsigned> s_receiveTimeout{0};
std::atomic<void (*)()> s_closeObserver{nullptr};
std::atomic<bool> s_kernelCopyOff{false};
std::atomic<size_t> s_sendFileLimit{0};

std::atomic<unsigned> s_connectLimit{0};

std::mutex s_hostsLock;
std::string s_hostsFile;
// While held, lookups through the hosts file wait, as for a slow name server.
std::condition_variable s_lookupsReleased;
bool s_holdLookups = false;
int s_heldLookups = 0;

void WaitWhileLookupsHeld() {
    std::unique_lock<std::mutex> hold(s_hostsLock);
    ++s_heldLookups;
    s_lookupsReleased.wait(hold, [] { return !s_holdLookups; });
    --s_heldLookups;
}

// Looks name up in the test's hosts file: every address listed for it
// (names compare without regard to case, as DNS names do).
int ResolveFromHostsFile(const std::string& file, const char* name, uint32_t* addresses, int max,
                         int* error) {
    int count = 0;
    try {
        std::ifstream in(file);
        std::string line;
        while (count < max && std::getline(in, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream fields(line);
            std::string dotted, listed;
            in_addr address{};
            if (!(fields >> dotted) || inet_pton(AF_INET, dotted.c_str(), &address) != 1)
                continue;
            while (fields >> listed) {
                if (strcasecmp(listed.c_str(), name) == 0) {
                    addresses[count++] = address.s_addr;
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

// ---- The receive clock ----
// Each receive waiting on it polls its socket briefly in turn with reading
// the clock; an advance waits until every waiting receive has read the new
// time (acknowledged its epoch).
std::mutex s_clockLock;
std::condition_variable s_clockChanged;
bool s_clockOn = false;
uint64_t s_clockNow = 0;
uint64_t s_clockEpoch = 0;
int s_waiting = 0;
int s_acknowledged = 0;
// The SO_RCVTIMEO asked for on each open descriptor, in milliseconds.
std::map<int, unsigned> s_timeouts;

// Waits until fd has bytes or an end for the receiver, or its timeout has
// passed on the receive clock (false). True at once when the clock is off or
// fd has no timeout.
bool WaitForBytes(int fd) {
    std::unique_lock<std::mutex> hold(s_clockLock);
    auto timeout = s_timeouts.find(fd);
    if (!s_clockOn || timeout == s_timeouts.end() || timeout->second == 0)
        return true;
    const uint64_t deadline = s_clockNow + timeout->second;
    uint64_t seen = s_clockEpoch;
    ++s_waiting;
    ++s_acknowledged;
    bool ready = false;
    for (;;) {
        if (seen != s_clockEpoch) {
            seen = s_clockEpoch;
            ++s_acknowledged;
            s_clockChanged.notify_all();
        }
        if (!s_clockOn || s_clockNow >= deadline)
            break;
        hold.unlock();
        pollfd p{fd, POLLIN, 0};
        ready = poll(&p, 1, 10) != 0;
        hold.lock();
        if (ready)
            break;
    }
    --s_waiting;
    if (seen == s_clockEpoch)
        --s_acknowledged;
    s_clockChanged.notify_all();
    return ready || !s_clockOn;
}

void NoteClose() {
    if (void (*observer)() = s_closeObserver.load())
        observer();
}

} // namespace

namespace sysnet {

int TcpSocket(int* error) {
    int fd = host::TcpSocket(error);
    if (fd >= 0)
        ++s_openSockets;
    return fd;
}

int Accept(int fd, Endpoint* peer, int* error) {
    for (int left = s_acceptFailures.load(); left > 0;) {
        if (s_acceptFailures.compare_exchange_weak(left, left - 1)) {
            *error = WsaErrorFromErrno(s_acceptErrno.load());
            return -1;
        }
    }
    int c = host::Accept(fd, peer, error);
    if (c < 0)
        return c;
    ++s_openSockets;
    // The connection starts with the listener's receive time limit, as the
    // system passes it on; an override in force shortens it too.
    unsigned inherited = 0;
    {
        std::lock_guard<std::mutex> hold(s_clockLock);
        auto listener = s_timeouts.find(fd);
        if (listener != s_timeouts.end())
            inherited = s_timeouts[c] = listener->second;
    }
    const unsigned shorter = s_receiveTimeout.load();
    if (inherited && shorter) {
        int ignored = 0;
        host::SetReceiveTimeout(c, shorter, &ignored);
    }
    return c;
}

long Recv(int fd, void* buffer, size_t length, int* error) {
    if (!WaitForBytes(fd)) {
        *error = WsaErrorFromErrno(ETIMEDOUT);
        return -1;
    }
    return host::Recv(fd, buffer, length, error);
}

int SetReceiveTimeout(int fd, unsigned milliseconds, int* error) {
    {
        std::lock_guard<std::mutex> hold(s_clockLock);
        s_timeouts[fd] = milliseconds;
    }
    unsigned shorter = s_receiveTimeout.load();
    return host::SetReceiveTimeout(fd, shorter ? shorter : milliseconds, error);
}

void Shutdown(int fd) {
    NoteClose();
    host::Shutdown(fd);
}

void Close(int fd) {
    NoteClose();
    {
        std::lock_guard<std::mutex> hold(s_clockLock);
        s_timeouts.erase(fd);
    }
    --s_openSockets;
    host::Close(fd);
}

int Connect(int fd, Endpoint remote, unsigned limitMs, int* error) {
    unsigned shorter = s_connectLimit.load();
    return host::Connect(fd, remote, shorter && limitMs ? shorter : limitMs, error);
}

int Resolve(const char* name, uint32_t* addresses, int max, int* error) {
    WaitWhileLookupsHeld();
    std::string file;
    {
        std::lock_guard<std::mutex> hold(s_hostsLock);
        file = s_hostsFile;
    }
    if (!file.empty())
        return ResolveFromHostsFile(file, name, addresses, max, error);
    return host::Resolve(name, addresses, max, error);
}

int Startup() {
    if (int error = s_failStartWith.load())
        return error;
    int error = host::Startup();
    if (error == 0)
        ++s_starts;
    return error;
}

void Cleanup() {
    --s_starts;
    host::Cleanup();
}

long SendFileCall(int sock, int file, size_t count) {
    if (s_kernelCopyOff) {
        errno = EOPNOTSUPP;
        return -1;
    }
    size_t limit = s_sendFileLimit.load();
    return host::SendFileCall(sock, file, limit && limit < count ? limit : count);
}

bool MakePipe(int fds[2]) {
    return !s_kernelCopyOff && host::MakePipe(fds);
}

int AwaitBytes(int sock, int* error) {
    if (!WaitForBytes(sock)) {
        *error = WsaErrorFromErrno(ETIMEDOUT);
        return -1;
    }
    return host::AwaitBytes(sock, error);
}

long SpliceFromSocket(int sock, int pipeWrite, size_t length, CopyError* copyError, int* error) {
    if (!WaitForBytes(sock)) {
        *copyError = CopyError::Read;
        *error = WsaErrorFromErrno(ETIMEDOUT);
        return -1;
    }
    return host::SpliceFromSocket(sock, pipeWrite, length, copyError, error);
}

} // namespace sysnet

size_t OpenSocketCount() {
    return (size_t)s_openSockets.load();
}

int SocketLayerStartCount() {
    return s_starts.load();
}

void SetSocketLayerStartError(int error) {
    s_failStartWith = error;
}

void NetTestSetHostsFile(const char* path) {
    std::lock_guard<std::mutex> hold(s_hostsLock);
    s_hostsFile = path ? path : "";
}

void SetConnectLimitOverride(unsigned milliseconds) {
    s_connectLimit = milliseconds;
}

void NetTestHoldLookups(bool hold) {
    {
        std::lock_guard<std::mutex> guard(s_hostsLock);
        s_holdLookups = hold;
    }
    s_lookupsReleased.notify_all();
}

int NetTestHeldLookups() {
    std::lock_guard<std::mutex> guard(s_hostsLock);
    return s_heldLookups;
}

void SetReceiveTimeoutOverride(unsigned milliseconds) {
    s_receiveTimeout = milliseconds;
}

void FailNextAccepts(int errnoValue, int count) {
    s_acceptErrno = errnoValue;
    s_acceptFailures = count;
}

int PendingAcceptFailures() {
    return s_acceptFailures.load();
}

void SetCloseSocketObserver(void (*observer)()) {
    s_closeObserver = observer;
}

void SetKernelCopyUnavailable(bool unavailable) {
    s_kernelCopyOff = unavailable;
}

void NetTestLimitSendFileCalls(size_t bytes) {
    s_sendFileLimit = bytes;
}

void NetTestUseReceiveClock(bool on) {
    std::lock_guard<std::mutex> hold(s_clockLock);
    s_clockOn = on;
    s_clockNow = 0;
    ++s_clockEpoch;
    s_acknowledged = 0;
    s_clockChanged.notify_all();
}

void NetTestAdvanceReceiveClock(unsigned milliseconds) {
    std::unique_lock<std::mutex> hold(s_clockLock);
    s_clockNow += milliseconds;
    ++s_clockEpoch;
    s_acknowledged = 0;
    s_clockChanged.wait(hold, [] { return s_acknowledged >= s_waiting; });
}

int NetTestReceivesWaiting() {
    std::lock_guard<std::mutex> hold(s_clockLock);
    return s_waiting;
}
