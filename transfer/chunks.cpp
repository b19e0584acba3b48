// SPDX-License-Identifier: MIT
// The chunk loops of the receive and send workers.
#include "transfer/chunks.h"

#include "platform/fs/directory.h"
#include "transfer/header.h"

bool WriteChunk(FILE* file, const char* data, size_t length) {
    return length == 0 || std::fwrite(data, 1, length, file) == length;
}

void ReceiveTimeout::Set(DWORD milliseconds) {
    if (milliseconds == current_)
        return;
    current_ = milliseconds;
    setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
               sizeof milliseconds);
}

namespace {

// Every this many bytes the system is asked to start writing the bytes that
// came to the file's storage, so that the flush at the end finds little left
// to do. Each request reaches a step further back than the bytes it was
// made for, where a pipe's thread may still have been writing them.
constexpr int64_t WRITEBACK_STEP = 8 << 20;

// The connection's time limit for the next read: the idle limit, or less
// where the floor would break sooner. False when it has broken already.
bool SetReadLimit(ReceivePace& pace, DWORD now) {
    const DWORD floorMs = pace.floor.MsUntilBroken(now);
    if (floorMs == 0)
        return false;
    pace.timeout.Set(floorMs < pace.idleMs ? floorMs : pace.idleMs);
    return true;
}

// Once every announced byte is in, the stream must end: a close, a reset,
// Stop, or silence for as long as the limits allow. A byte more is an
// overrun; it is read, never written.
ReceiveEnd AwaitEnd(SOCKET sock, char* buffer, ReceivePace& pace) {
    if (!SetReadLimit(pace, GetTickCount()))
        return ReceiveEnd::Whole;
    return recv(sock, buffer, 1, 0) > 0 ? ReceiveEnd::Overrun : ReceiveEnd::Whole;
}

} // namespace

ReceiveEnd ReceiveChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, ReceiveRoom& room,
                         ReceivePace& pace, int64_t* received) {
    // One pipe per receive of a larger file, released on every way out.
    // Without one, or once the file refuses the system's copy, each chunk
    // goes through buffer; so do the bytes of a small file, and the end of a
    // file whose bytes all came with the header.
    HSOCKETPIPE pipe = fileSize - *received >= RECEIVE_PIPE_FROM ? CreateSocketPipe() : nullptr;
    ReceiveEnd end = ReceiveEnd::Whole;
    int64_t writtenBack = *received;
    DWORD now = GetTickCount();
    while (*received < fileSize) {
        // No byte lands beyond the room taken, which never passes the
        // announced size.
        if (!room.KeepAhead(*received)) {
            end = ReceiveEnd::OutOfRoom;
            break;
        }
        if (!SetReadLimit(pace, now)) {
            end = ReceiveEnd::Short;
            break;
        }
        const int64_t allowed = room.Taken() - *received;
        int n;
        bool wrote = true;
        if (pipe) {
            SetSocketPipeLimit(pipe, room.Taken());
            BOOL written = TRUE;
            n = RecvFileChunk(sock, pipe, file, TRANSFER_CHUNK, &written);
            if (n == SOCKET_ERROR && WSAGetLastError() == WSAEOPNOTSUPP) {
                // What the pipe took is in the file before plain writes
                // follow it.
                const bool drained = CloseSocketPipe(pipe);
                pipe = nullptr;
                if (!drained) {
                    end = ReceiveEnd::WriteFailed;
                    break;
                }
                continue;
            }
            wrote = written != FALSE;
        } else {
            // Each chunk goes to the system before the next read.
            n = recv(sock, buffer, allowed < TRANSFER_CHUNK ? (int)allowed : TRANSFER_CHUNK, 0);
            if (n > 0)
                wrote = WriteChunk(file, buffer, (size_t)n);
        }
        if (n <= 0) {
            end = ReceiveEnd::Short;
            break;
        }
        *received += n;
        SetTransferProgress(*received, fileSize);
        if (!wrote) {
            end = ReceiveEnd::WriteFailed;
            break;
        }
        now = GetTickCount();
        pace.rate.AddChunk(n, now, pace.rateFormat);
        if (!pace.floor.Keeps(now, n)) {
            end = ReceiveEnd::Short;
            break;
        }
        if (*received - writtenBack >= WRITEBACK_STEP) {
            StartFileWriteback(file,
                               writtenBack > WRITEBACK_STEP ? writtenBack - WRITEBACK_STEP : 0);
            writtenBack = *received;
        }
    }
    // Every byte taken reaches the file (or fails to) before the verdict.
    if (!CloseSocketPipe(pipe))
        end = ReceiveEnd::WriteFailed;
    if (end == ReceiveEnd::Whole)
        end = AwaitEnd(sock, buffer, pace);
    return end;
}

namespace {

// The system takes the file in pieces of up to SEND_PIECE_MAX bytes: each
// call costs about as much as a chunk's worth of copying, so large pieces
// keep a fast link full. On a link too slow to move a piece within
// SEND_PIECE_SLOW_MS the pieces shrink toward one chunk, so that progress and
// rate still move every so often; they grow again once pieces go quickly.
constexpr int SEND_PIECE_MAX = 1 << 20;
constexpr DWORD SEND_PIECE_SLOW_MS = 200;
constexpr DWORD SEND_PIECE_QUICK_MS = 50;

int NextPiece(int piece, DWORD elapsedMs) {
    if (elapsedMs > SEND_PIECE_SLOW_MS)
        return piece / 2 < TRANSFER_CHUNK ? TRANSFER_CHUNK : piece / 2;
    if (elapsedMs < SEND_PIECE_QUICK_MS)
        return piece * 2 > SEND_PIECE_MAX ? SEND_PIECE_MAX : piece * 2;
    return piece;
}

// Counts the bytes of one send as the chunks of at most TRANSFER_CHUNK bytes
// that they hold, each on the progress bar and in the rate window.
void CountSent(int64_t n, DWORD now, int64_t* sent, int64_t fileSize, RateWindow& rate,
               LPCWSTR rateFormat) {
    while (n > 0) {
        int64_t chunk = n < TRANSFER_CHUNK ? n : TRANSFER_CHUNK;
        *sent += chunk;
        n -= chunk;
        SetTransferProgress(*sent, fileSize);
        rate.AddChunk(chunk, now, rateFormat);
    }
}

} // namespace

int64_t SendChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, RateWindow& rate,
                   LPCWSTR rateFormat, const std::function<void(int64_t)>& handed,
                   bool* fileFailed) {
    *fileFailed = false;
    int64_t sent = 0;
    bool kernelCopy = true;
    int piece = SEND_PIECE_MAX;
    for (;;) {
        int64_t n;
        bool more = true;
        DWORD now;
        if (kernelCopy) {
            const DWORD start = GetTickCount();
            int moved = TransmitFileChunk(sock, file, piece);
            if (moved == SOCKET_ERROR && WSAGetLastError() == WSAEOPNOTSUPP) {
                kernelCopy = false;
                continue;
            }
            if (moved <= 0) {
                *fileFailed = moved == 0 && sent < fileSize;
                break;
            }
            n = moved;
            now = GetTickCount();
            piece = NextPiece(piece, now - start);
        } else {
            // The whole chunk in one send; a chunk whose send fails is not
            // counted.
            size_t read = std::fread(buffer, 1, TRANSFER_CHUNK, file);
            if (read > 0 && send(sock, buffer, (int)read, 0) == SOCKET_ERROR)
                break;
            n = (int64_t)read;
            more = !std::feof(file) && !std::ferror(file);
            now = GetTickCount();
            if (!more)
                *fileFailed = std::ferror(file) || sent + n < fileSize;
        }
        CountSent(n, now, &sent, fileSize, rate, rateFormat);
        handed(sent);
        if (!more)
            break;
    }
    return sent;
}
