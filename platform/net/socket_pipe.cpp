// SPDX-License-Identifier: MIT
// File bytes received by the system: splice from the socket through pipes of
// the receive's own into the file.
//
// A short receive uses one pipe and each call writes what it took before it
// returns. Once a receive is past SOCKETPIPE_THREAD_AFTER bytes, a drain
// thread writes into the file while the worker takes the next bytes from the
// connection. Each splice holds its pipe's lock from start to end, so the two
// work on different pipes of a small ring: the worker fills one pipe per read
// and hands it over, the drain thread empties them in the same order.
//
// A link slower than the machine brings a packet or two at a time; a read
// for each would cost more CPU than the bytes are worth. Once a receive is
// long enough for its drain thread (and its connection has grown its
// window), and while its reads find less than a batch, the socket wakes a
// read only once a batch has queued, and each read first waits a little
// for one: the wait is bounded, so that the end of a file, a slow sender or
// a peer that keeps its end open gets its last bytes soon, and an end of
// the stream, a reset or a Stop (a shutdown) ends it at once. A short
// receive, each of many at once, and one from a sender faster than this
// side read as before.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#include "platform/base/sys_base.h"
#include "platform/net/socket_call.h"
#include "platform/net/sys_net.h"

namespace {

constexpr int kRingPipes = 4;
// The most an unprivileged pipe holds by default (fs.pipe-max-size): against
// 256 KiB, a 1 GiB receive into the page cache ran about a quarter faster
// at a quarter less CPU, as fast as cp on the same storage. Pipes of a user
// past the system's soft limit stay smaller, and still work.
constexpr size_t kRingPipeSize = 1 << 20;
// A read waits for this many bytes, or for kBatchWaitMs, whichever comes
// first: a batch fills in half a millisecond at 1 Gbit/s and in five at
// 100 Mbit/s (larger batches saved CPU at 1 Gbit/s but slowed a fast
// sender over loopback). It never waits for more than one read into its
// pipe takes (each page of a pipe holds the bytes of one packet at most),
// nor for much of the socket's buffer: bytes left waiting there narrow the
// window the sender may fill.
constexpr int kReadBatch = 64 << 10;
constexpr int kBatchWaitMs = 10;
constexpr size_t kPipePage = 4096;

} // namespace

struct SocketPipe {
    // The ring's pipes: one at first, the rest once a drain thread runs.
    int fds[kRingPipes][2];
    size_t capacity[kRingPipes];
    int pipes;
    // The pipe the next read from the socket fills.
    int fillNext;
    // The file refused splice once; it is not asked again. Only the drain
    // thread uses it while it holds pipes handed over.
    bool fileRefused;
    // Taken from the connection but not yet reported to the caller.
    size_t unreported;
    int64_t taken;
    // A write into the file failed; the bytes after it were dropped.
    std::atomic<bool> writeFailed;
    // The socket whose reads wait for a batch (0: none yet); its reads go
    // back to the system's default when the pipe is closed. Its segment
    // size, and the bytes its reads wait for now.
    SOCKET batched;
    int segment;
    int lowWater;
    // The last reads found the link slower than this side: reads wait for
    // a batch. A read that finds its batch there at once ends that; a short
    // read without a wait starts it again.
    bool slowLink;

    // The hand-over: bytes in each pipe for the drain thread to write (0:
    // the pipe is empty and the worker's to fill), and the end of reading.
    std::mutex lock;
    std::condition_variable changed;
    size_t handed[kRingPipes];
    bool closing;
    bool drainTried;
    int file;
    std::thread drain;
};

namespace {

using sockcall::Fail;

// The drain thread: each pipe of the ring in turn, as the worker hands them
// over, until the worker is done and every pipe handed over is written.
void DrainRing(SocketPipe* pipe) {
    for (int p = 0;; p = (p + 1) % pipe->pipes) {
        size_t bytes;
        {
            std::unique_lock<std::mutex> hold(pipe->lock);
            pipe->changed.wait(hold, [&] { return pipe->handed[p] > 0 || pipe->closing; });
            bytes = pipe->handed[p];
        }
        // The worker fills the pipes in this same order: when this one has
        // nothing once it is done, neither has any other.
        if (bytes == 0)
            return;
        // After a failed write nothing more goes into the file: what follows
        // could only land where the lost bytes belong.
        int error = 0;
        if (pipe->writeFailed)
            sysnet::DiscardPipe(pipe->fds[p][0], bytes);
        else if (!sysnet::DrainPipe(pipe->fds[p][0], pipe->file, bytes, &pipe->fileRefused, &error))
            pipe->writeFailed = true;
        {
            std::lock_guard<std::mutex> hold(pipe->lock);
            pipe->handed[p] = 0;
        }
        pipe->changed.notify_all();
    }
}

// Makes the rest of the ring and starts the drain thread writing into file;
// without a thread every call keeps writing what it took itself.
void StartDrain(SocketPipe* pipe, int file) {
    pipe->drainTried = true;
    while (pipe->pipes < kRingPipes && sysnet::MakePipe(pipe->fds[pipe->pipes]))
        pipe->capacity[pipe->pipes++] = 0;
    for (int p = 0; p < pipe->pipes; p++) {
        size_t grown = sysnet::GrowPipe(pipe->fds[p], kRingPipeSize);
        if (grown > 0)
            pipe->capacity[p] = grown;
        else if (pipe->capacity[p] == 0)
            pipe->capacity[p] = 4096; // what every pipe holds at least
    }
    pipe->file = file;
    sysbase::StartThread(pipe->drain, [pipe] { DrainRing(pipe); });
}

// Sets how many bytes the socket's reads wait for; on a socket gone already
// there is nothing to set.
void SetLowWater(SOCKET s, int bytes) {
    sockcall::Pinned pin(s);
    int error = 0;
    if (pin.fd() >= 0)
        sysnet::SetReadLowWater(pin.fd(), bytes, &error);
}

// The pipe serves s from now on, whose reads may wait for batches; a
// socket it served before gets its default back.
void BatchReads(SocketPipe* pipe, SOCKET s, int fd) {
    if (pipe->batched != 0 && pipe->lowWater != 1)
        SetLowWater(pipe->batched, 1);
    pipe->batched = s;
    pipe->segment = sysnet::SegmentSize(fd);
    pipe->lowWater = 1;
}

// The bytes of this connection that pipe p surely holds.
size_t PipeHolds(const SocketPipe* pipe, int p) {
    const size_t pages = pipe->capacity[p] < kPipePage ? 1 : pipe->capacity[p] / kPipePage;
    const size_t fits = pages * (size_t)pipe->segment;
    return fits < pipe->capacity[p] ? fits : pipe->capacity[p];
}

// What a read into pipe p waits for, the socket's receive buffer holding
// bufferBytes: a quarter of that at most, so that the sender can go on
// sending while the batch fills (the system grows the buffer as a fast
// connection goes on).
int BatchFor(const SocketPipe* pipe, int p, int bufferBytes) {
    size_t batch = PipeHolds(pipe, p);
    if (batch > (size_t)kReadBatch)
        batch = (size_t)kReadBatch;
    const size_t quarter = bufferBytes > 0 ? (size_t)bufferBytes / 4 : 1;
    return (int)(batch < quarter ? batch : quarter > 0 ? quarter : 1);
}

// Waits until the pipe is the worker's to fill again.
void WaitUntilEmpty(SocketPipe* pipe, int p) {
    std::unique_lock<std::mutex> hold(pipe->lock);
    pipe->changed.wait(hold, [&] { return pipe->handed[p] == 0; });
}

// Whether the drain thread has written every pipe handed to it: it then
// waits for the pipe the worker fills next, and the file's position is
// where the next bytes belong.
bool DrainIdle(SocketPipe* pipe) {
    std::lock_guard<std::mutex> hold(pipe->lock);
    for (int p = 0; p < pipe->pipes; p++)
        if (pipe->handed[p] > 0)
            return false;
    return true;
}

void HandOver(SocketPipe* pipe, int p, size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(pipe->lock);
        pipe->handed[p] = bytes;
    }
    pipe->changed.notify_all();
    pipe->fillNext = (p + 1) % pipe->pipes;
}

} // namespace

HSOCKETPIPE CreateSocketPipe() {
    SocketPipe* pipe = new (std::nothrow) SocketPipe{};
    if (!pipe)
        return nullptr;
    pipe->file = -1;
    if (!sysnet::MakePipe(pipe->fds[0])) {
        delete pipe;
        return nullptr;
    }
    pipe->pipes = 1;
    pipe->capacity[0] = sysnet::PipeCapacity(pipe->fds[0]);
    if (pipe->capacity[0] == 0)
        pipe->capacity[0] = 4096;
    return pipe;
}

BOOL CloseSocketPipe(HSOCKETPIPE pipe) {
    if (!pipe)
        return TRUE;
    // Plain reads after the pipe (the file refused splice, or what follows
    // the file) take what has come, as they did before it.
    if (pipe->batched != 0 && pipe->lowWater != 1)
        SetLowWater(pipe->batched, 1);
    if (pipe->drain.joinable()) {
        // The drain thread writes out what it was handed, then ends.
        {
            std::lock_guard<std::mutex> hold(pipe->lock);
            pipe->closing = true;
        }
        pipe->changed.notify_all();
        pipe->drain.join();
    }
    for (int p = 0; p < pipe->pipes; p++)
        sysnet::ClosePipe(pipe->fds[p]);
    BOOL allWritten = pipe->writeFailed ? FALSE : TRUE;
    delete pipe;
    return allWritten;
}

int RecvFileChunk(SOCKET s, HSOCKETPIPE pipe, FILE* file, int length, BOOL* written) {
    if (written)
        *written = TRUE;
    if (!pipe || !file || !written || length < 0)
        return Fail(WSAEFAULT);
    if (pipe->unreported > 0) {
        // Bytes an earlier call took are reported before anything new is read.
        size_t n = pipe->unreported < (size_t)length ? pipe->unreported : (size_t)length;
        pipe->unreported -= n;
        *written = pipe->writeFailed ? FALSE : TRUE;
        return (int)n;
    }
    const bool wasDraining = pipe->drain.joinable();
    if (!wasDraining && pipe->fileRefused)
        return Fail(WSAEOPNOTSUPP);
    const int fd = fileno(file);
    if (fd < 0)
        return Fail(WSAEOPNOTSUPP);
    if (wasDraining && fd != pipe->file)
        return Fail(WSAEFAULT); // a pipe serves the one file it drains into
    if (!pipe->drainTried && pipe->taken >= SOCKETPIPE_THREAD_AFTER)
        StartDrain(pipe, fd);
    const bool draining = pipe->drain.joinable();

    const int p = pipe->fillNext;
    if (draining)
        WaitUntilEmpty(pipe, p);
    long n;
    int error = 0;
    bool waited = false;
    int batch = 1;
    sysnet::CopyError copyError;
    {
        sockcall::Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        if (draining) {
            if (pipe->batched != s)
                BatchReads(pipe, s, pin.fd());
            batch = BatchFor(pipe, p, sysnet::ReceiveBufferSize(pin.fd()));
            const int want = pipe->slowLink ? batch : 1;
            if (want != pipe->lowWater && sysnet::SetReadLowWater(pin.fd(), want, &error) == 0)
                pipe->lowWater = want;
            if (pipe->slowLink)
                waited = !sysnet::WaitReadable(pin.fd(), kBatchWaitMs);
        }
        n = sysnet::SpliceFromSocket(pin.fd(), pipe->fds[p][1], pipe->capacity[p], &copyError,
                                     &error);
    }
    if (n > 0) {
        pipe->taken += n;
        if (draining)
            pipe->slowLink = pipe->slowLink ? waited : n < batch;
        // Whatever the socket gave is in the pipe now: it goes to the file,
        // whatever happens to the connection meanwhile. A read that had to
        // wait for its batch, and did not fill its pipe, found the link
        // slower than this side: the worker writes it itself, in the time
        // it waits for the next one, rather than wake the drain thread for
        // it (once that has written all before it). Bytes that came faster
        // go to the drain thread, so that reading goes on while it writes.
        const bool linkBound = waited && (size_t)n < PipeHolds(pipe, p) / 4 * 3;
        if (draining && !(linkBound && DrainIdle(pipe)))
            HandOver(pipe, p, (size_t)n);
        else if (pipe->writeFailed)
            sysnet::DiscardPipe(pipe->fds[p][0], (size_t)n);
        else if (!sysnet::DrainPipe(pipe->fds[p][0], fd, (size_t)n, &pipe->fileRefused, &error))
            pipe->writeFailed = true;
        *written = pipe->writeFailed ? FALSE : TRUE;
        size_t reported = (size_t)n < (size_t)length ? (size_t)n : (size_t)length;
        pipe->unreported = (size_t)n - reported;
        return (int)reported;
    }
    // After a shutdown a blocked read sees an end of stream; Stop is no end.
    if (copyError != sysnet::CopyError::Unsupported && sockhandles::IsClosed(s))
        return Fail(WSAEINTR);
    if (n < 0)
        return Fail(error);
    return 0;
}
