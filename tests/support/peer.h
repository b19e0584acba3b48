// SPDX-License-Identifier: MIT
// Scripted peers over loopback, written on the host's own sockets so that
// they do not share the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peer {

// A connection to 127.0.0.1:port; waits up to timeoutMs for a listener.
// -1 on failure.
int Connect(int port = 2904, int timeoutMs = 10000);
// A connection to 127.0.0.1:2904 from another loopback address (such as
// "127.0.0.9"), so that the server sees a peer of its own; -1 on failure.
int ConnectFrom(const char* source, int port = 2904);
// How a connection ends for this side, read until it does: the peer closed
// in order, reset it, or it stayed open for timeoutMs (bytes that arrive are
// dropped).
enum class End { Closed, Reset, Open };
End EndOf(int fd, int timeoutMs = 10000);
// The same from 127.0.0.loopbackHost, so that the server sees another
// remote address for each host number.
int ConnectFrom(int loopbackHost, int port = 2904, int timeoutMs = 10000);
bool SendAll(int fd, const std::string& bytes);
// Ends the sending direction: the other side reads the end of the stream.
bool EndSending(int fd);
// Sends each piece on its own, pausing between them so that each arrives
// in a read of its own.
bool SendPieces(int fd, const std::vector<std::string>& pieces, int pauseMs = 30);
// What one read gives, up to max bytes.
std::string ReadSome(int fd, size_t max);
// How many bytes arrive until the peer closes, dropping them.
int64_t CountAll(int fd);
// Everything until the peer closes (or the connection breaks).
std::string ReadAll(int fd);
void Close(int fd);
// Whether the other end has closed or reset the connection (this end's
// reading is over), without waiting and without taking any byte.
bool ClosedByOtherEnd(int fd);
// Closes with a reset (RST) instead of an orderly end.
void Reset(int fd);

// How the other end of a connection to a server in this process probes an
// idle peer: keep-alive on, and its timing (-1 each where the end or the
// value cannot be found).
struct Probes {
    int on = -1, idleSeconds = -1, intervalSeconds = -1, count = -1;
};
Probes ServerEndProbes(int fd);

// A listener on 127.0.0.1:port. A receive buffer size other than 0 makes
// the sender block soon when nothing is read. With a backlog of 0 one
// connection fills its queue and later connects wait.
class Listener {
  public:
    explicit Listener(int port = 2904, int receiveBuffer = 0, int backlog = 64);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool ok() const { return m_fd >= 0; }
    // The next connection, or -1 after timeoutMs.
    int Accept(int timeoutMs = 10000);

  private:
    int m_fd;
};

} // namespace peer

// The transfer header a sender writes: "Filename:" name "\nFile-size:" size "\n\n".
std::string Header(const std::string& name, int64_t size);
