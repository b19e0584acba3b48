// SPDX-License-Identifier: MIT
// File bytes received by the system: splice from the socket through a pipe
// into the file.
//
// The pipes of the receives are shared. A call waits for bytes on its socket
// holding no pipe, then borrows one from a small pool for the splice in and
// the write out, and gives it back empty: a burst of thousands of receives
// holds a socket and a file each, and a few pipes among them all.
//
// Once a receive is past SOCKETPIPE_THREAD_AFTER bytes it takes a ring of
// pipes of its own, while one of the few rings is free, and a drain thread
// writes into the file while the worker takes the next bytes from the
// connection: the worker fills one pipe of the ring per read and hands it
// over, the drain thread empties them in the same order.
//
// A link slower than the machine brings a packet or two at a time; a read
// for each would cost more CPU than the bytes are worth. Once a receive has
// its ring (and its connection has grown its window), and while its reads
// find less than a batch, the socket wakes a read only once a batch has
// queued, and each read first waits a little for one: the wait is bounded,
// so that the end of a file, a slow sender or a peer that keeps its end open
// gets its last bytes soon, and an end of the stream, a reset or a Stop (a
// shutdown) ends it at once. A short receive, each of many at once, and one
// from a sender faster than this side read as before.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <new>
#include <thread>

#include "platform/base/mutex.h"
#include "platform/base/sys_base.h"
#include "platform/net/socket_call.h"
#include "platform/net/sys_net.h"

namespace {

constexpr int kRingPipes = 4;
// Rings at once; a receive past its threshold while all are taken goes on
// borrowing from the pool.
constexpr int kRings = 8;
// The pool's pipes: more than the processors that could splice at once.
constexpr int kPoolPipes = 32;
static_assert(2 * (kPoolPipes + kRings * kRingPipes) <= SOCKETPIPE_MAX_DESCRIPTORS,
              "the pipes' descriptors as the program budgets them");
// The most an unprivileged pipe holds by default (fs.pipe-max-size): the
// larger the pipe, the fewer splices a long receive takes, and each costs
// its system call and wake-ups. Pipes of a user past the system's soft
// limit stay smaller, and still work.
constexpr size_t kPipeSize = 1 << 20;
// What every pipe holds at least.
constexpr size_t kLeastPipeSize = 4096;
// A read of a ring waits for this many bytes, or for kBatchWaitMs, whichever
// comes first: larger batches save a little CPU on a slow link but hold a
// fast sender back. It never waits for more than one read into its pipe
// takes (each page of a pipe holds the bytes of one packet at most), nor for
// much of the socket's buffer: bytes left waiting there narrow the window
// the sender may fill, nor for bytes past what the receive may still take.
constexpr int kReadBatch = 64 << 10;
constexpr int kBatchWaitMs = 10;
constexpr size_t kPipePage = 4096;

struct Pipe {
    int fds[2];
    size_t capacity;
};

// A new pipe, as large as the system lets it be.
bool MakeLargePipe(Pipe* pipe) {
    if (!sysnet::MakePipe(pipe->fds))
        return false;
    size_t grown = sysnet::GrowPipe(pipe->fds, kPipeSize);
    pipe->capacity = grown > 0 ? grown : kLeastPipeSize;
    return true;
}

// The pipes lent to one call at a time. They live while any receive has a
// SocketPipe: once the last is closed, the idle ones are closed too, so an
// idle program holds none.
class PipePool {
  public:
    // A receive joins. False when the pool has no pipe and cannot make one.
    bool Join() {
        MutexLock hold(lock_);
        ++members_;
        if (idle_ + lent_ > 0)
            return true;
        ++lent_; // counted while it is made, so that no other call makes one
        hold.Unlock();
        Pipe pipe;
        bool made = MakeLargePipe(&pipe);
        hold.Lock();
        --lent_;
        if (!made) {
            --members_;
            return false;
        }
        Keep(pipe);
        return true;
    }

    // A receive leaves; the last one takes the idle pipes with it.
    void Leave() {
        MutexLock hold(lock_);
        if (--members_ > 0)
            return;
        for (int i = 0; i < idle_; ++i)
            sysnet::ClosePipe(pool_[i].fds);
        idle_ = 0;
    }

    // A pipe for one call, waiting while every pipe is lent. False when none
    // can be had: none is lent and none can be made.
    bool Borrow(Pipe* pipe) {
        MutexLock hold(lock_);
        bool makeFailed = false;
        for (;;) {
            if (idle_ > 0) {
                *pipe = pool_[--idle_];
                ++lent_;
                return true;
            }
            if (lent_ < kPoolPipes && !makeFailed) {
                ++lent_;
                hold.Unlock();
                bool made = MakeLargePipe(pipe);
                hold.Lock();
                if (made)
                    return true;
                --lent_;
                makeFailed = true;
                continue;
            }
            if (lent_ == 0)
                return false;
            // Any pipe coming back, kept or closed, is worth another look.
            const unsigned long seen = givenBack_;
            while (givenBack_ == seen)
                hold.Wait(returned_);
            makeFailed = false;
        }
    }

    // Back from a call: empty, or closed when it may still hold bytes.
    void GiveBack(const Pipe& pipe, bool empty) {
        {
            MutexLock hold(lock_);
            --lent_;
            ++givenBack_;
            if (empty && members_ > 0)
                Keep(pipe);
            else
                sysnet::ClosePipe(pipe.fds);
        }
        returned_.notify_one();
    }

  private:
    void Keep(const Pipe& pipe) REQUIRES(lock_) { pool_[idle_++] = pipe; }

    Mutex lock_;
    std::condition_variable returned_;
    Pipe pool_[kPoolPipes] GUARDED_BY(lock_);
    int idle_ GUARDED_BY(lock_) = 0;
    int lent_ GUARDED_BY(lock_) = 0;
    int members_ GUARDED_BY(lock_) = 0;
    unsigned long givenBack_ GUARDED_BY(lock_) = 0;
};

// Never destroyed: detached workers may still be using it while the process
// ends.
PipePool& Pool() {
    static PipePool* s_pool = new PipePool;
    return *s_pool;
}

std::atomic<int> s_ringsTaken{0};

bool TakeRing() {
    for (int taken = s_ringsTaken.load(); taken < kRings;)
        if (s_ringsTaken.compare_exchange_weak(taken, taken + 1))
            return true;
    return false;
}

void GiveRingBack() {
    --s_ringsTaken;
}

} // namespace

struct SocketPipe {
    // The ring: none until a drain thread runs.
    int fds[kRingPipes][2];
    size_t capacity[kRingPipes];
    int pipes;
    // The pipe the next read from the socket fills.
    int fillNext;
    // The file refused splice once; it is not asked again. Only the drain
    // thread uses it while that runs.
    bool fileRefused;
    // Taken from the connection but not yet reported to the caller.
    size_t unreported;
    int64_t taken;
    // The most it takes from the connection in all.
    int64_t limit;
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
    Mutex lock;
    std::condition_variable changed;
    size_t handed[kRingPipes] GUARDED_BY(lock);
    bool closing GUARDED_BY(lock);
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
            MutexLock hold(pipe->lock);
            while (pipe->handed[p] == 0 && !pipe->closing)
                hold.Wait(pipe->changed);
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
            MutexLock hold(pipe->lock);
            pipe->handed[p] = 0;
        }
        pipe->changed.notify_all();
    }
}

void CloseRing(SocketPipe* pipe) {
    for (int p = 0; p < pipe->pipes; p++)
        sysnet::ClosePipe(pipe->fds[p]);
    if (pipe->pipes > 0)
        GiveRingBack();
    pipe->pipes = 0;
}

// Makes a ring and starts the drain thread writing into file. Without a
// free ring, pipes or a thread, every call goes on borrowing a pipe.
void StartDrain(SocketPipe* pipe, int file) {
    pipe->drainTried = true;
    if (!TakeRing())
        return;
    Pipe made;
    while (pipe->pipes < kRingPipes && MakeLargePipe(&made)) {
        pipe->fds[pipe->pipes][0] = made.fds[0];
        pipe->fds[pipe->pipes][1] = made.fds[1];
        pipe->capacity[pipe->pipes++] = made.capacity;
    }
    if (pipe->pipes == 0) {
        GiveRingBack();
        return;
    }
    pipe->file = file;
    sysbase::StartThread(pipe->drain, [pipe] { DrainRing(pipe); });
    if (!pipe->drain.joinable())
        CloseRing(pipe);
}

// Waits until the pipe is the worker's to fill again.
void WaitUntilEmpty(SocketPipe* pipe, int p) {
    MutexLock hold(pipe->lock);
    while (pipe->handed[p] != 0)
        hold.Wait(pipe->changed);
}

void HandOver(SocketPipe* pipe, int p, size_t bytes) {
    {
        MutexLock hold(pipe->lock);
        pipe->handed[p] = bytes;
    }
    pipe->changed.notify_all();
    pipe->fillNext = (p + 1) % pipe->pipes;
}

// Whether the drain thread has written every pipe handed to it: it then
// waits for the pipe the worker fills next, and the file's position is
// where the next bytes belong.
bool DrainIdle(SocketPipe* pipe) {
    MutexLock hold(pipe->lock);
    for (int p = 0; p < pipe->pipes; p++)
        if (pipe->handed[p] > 0)
            return false;
    return true;
}

// At most the pipe's capacity, and no byte past the allowed.
size_t ReadSize(size_t capacity, int64_t allowed) {
    return (int64_t)capacity < allowed ? capacity : (size_t)allowed;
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
// bufferBytes and the receive allowed that many more: a quarter of the
// buffer at most, so that the sender can go on sending while the batch
// fills (the system grows the buffer as a fast connection goes on).
int BatchFor(const SocketPipe* pipe, int p, int bufferBytes, int64_t allowed) {
    size_t batch = PipeHolds(pipe, p);
    if (batch > (size_t)kReadBatch)
        batch = (size_t)kReadBatch;
    if ((int64_t)batch > allowed)
        batch = allowed > 0 ? (size_t)allowed : 1;
    const size_t quarter = bufferBytes > 0 ? (size_t)bufferBytes / 4 : 1;
    return (int)(batch < quarter ? batch : quarter > 0 ? quarter : 1);
}

// One read into a pipe of the ring. Bytes that came faster than this side
// reads go to the drain thread, so that reading goes on while it writes; a
// read that had to wait for its batch, and did not fill its pipe, found the
// link slower than this side: the worker writes it itself, in the time it
// waits for the next one, rather than wake the drain thread for it (once
// that has written all before it).
long RingRead(SocketPipe* pipe, SOCKET s, int sock, int file, int64_t allowed,
              sysnet::CopyError* copyError, int* error) {
    const int p = pipe->fillNext;
    WaitUntilEmpty(pipe, p);
    if (pipe->batched != s)
        BatchReads(pipe, s, sock);
    const int batch = BatchFor(pipe, p, sysnet::ReceiveBufferSize(sock), allowed);
    const int want = pipe->slowLink ? batch : 1;
    if (want != pipe->lowWater && sysnet::SetReadLowWater(sock, want, error) == 0)
        pipe->lowWater = want;
    const bool waited = pipe->slowLink && !sysnet::WaitReadable(sock, kBatchWaitMs);
    long n = sysnet::SpliceFromSocket(sock, pipe->fds[p][1], ReadSize(pipe->capacity[p], allowed),
                                      copyError, error);
    if (n <= 0)
        return n;
    pipe->slowLink = pipe->slowLink ? waited : n < batch;
    const bool linkBound = waited && (size_t)n < PipeHolds(pipe, p) / 4 * 3;
    if (!(linkBound && DrainIdle(pipe))) {
        HandOver(pipe, p, (size_t)n);
        return n;
    }
    int writeError = 0;
    if (pipe->writeFailed)
        sysnet::DiscardPipe(pipe->fds[p][0], (size_t)n);
    else if (!sysnet::DrainPipe(pipe->fds[p][0], file, (size_t)n, &pipe->fileRefused, &writeError))
        pipe->writeFailed = true;
    return n;
}

// One read through a borrowed pipe: the wait for bytes holds none, and the
// bytes are in the file (or failed to be written) before it goes back.
long PooledRead(SocketPipe* pipe, int sock, int file, int64_t allowed, sysnet::CopyError* copyError,
                int* error) {
    *copyError = sysnet::CopyError::None;
    int ready = sysnet::AwaitBytes(sock, error);
    if (ready <= 0) {
        *copyError = sysnet::CopyError::Read;
        return ready;
    }
    Pipe borrowed;
    if (!Pool().Borrow(&borrowed)) {
        *copyError = sysnet::CopyError::Unsupported;
        *error = WSAEOPNOTSUPP;
        return -1;
    }
    long n = sysnet::SpliceFromSocket(sock, borrowed.fds[1], ReadSize(borrowed.capacity, allowed),
                                      copyError, error);
    bool empty = true;
    if (n > 0) {
        // Whatever the socket gave is in the pipe now: it goes to the file,
        // whatever happens to the connection meanwhile.
        int writeError = 0;
        if (pipe->writeFailed)
            sysnet::DiscardPipe(borrowed.fds[0], (size_t)n);
        else if (!sysnet::DrainPipe(borrowed.fds[0], file, (size_t)n, &pipe->fileRefused,
                                    &writeError))
            pipe->writeFailed = true;
        // A pipe whose bytes could not all be read out is not lent again.
        empty = !pipe->writeFailed;
    }
    Pool().GiveBack(borrowed, empty);
    return n;
}

} // namespace

HSOCKETPIPE CreateSocketPipe() {
    SocketPipe* pipe = new (std::nothrow) SocketPipe{};
    if (!pipe)
        return nullptr;
    pipe->file = -1;
    pipe->limit = INT64_MAX;
    if (!Pool().Join()) {
        delete pipe;
        return nullptr;
    }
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
            MutexLock hold(pipe->lock);
            pipe->closing = true;
        }
        pipe->changed.notify_all();
        pipe->drain.join();
    }
    CloseRing(pipe);
    Pool().Leave();
    BOOL allWritten = pipe->writeFailed ? FALSE : TRUE;
    delete pipe;
    return allWritten;
}

void SetSocketPipeLimit(HSOCKETPIPE pipe, int64_t bytes) {
    if (pipe)
        pipe->limit = bytes < 0 ? 0 : bytes;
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
    if (pipe->taken >= pipe->limit)
        return Fail(WSAEMSGSIZE);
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

    long n;
    int error = 0;
    sysnet::CopyError copyError;
    {
        sockcall::Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        const int64_t allowed = pipe->limit - pipe->taken;
        n = pipe->drain.joinable() ? RingRead(pipe, s, pin.fd(), fd, allowed, &copyError, &error)
                                   : PooledRead(pipe, pin.fd(), fd, allowed, &copyError, &error);
    }
    if (n > 0) {
        pipe->taken += n;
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
