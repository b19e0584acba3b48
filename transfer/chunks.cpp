// SPDX-License-Identifier: MIT
// The chunk loops of the receive and send workers.
#include "transfer/chunks.h"

#include "transfer/header.h"

bool WriteChunk(FILE* file, const char* data, size_t length) {
    return length == 0 || std::fwrite(data, 1, length, file) == length;
}

bool ReceiveChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, RateWindow& rate,
                   RateFloor& floor, LPCWSTR rateFormat, int64_t* received) {
    // One pipe per receive of a larger file, released on every way out.
    // Without one, or once the file refuses the system's copy, each chunk
    // goes through buffer; so do the bytes of a small file, and the end of a
    // file whose bytes all came with the header.
    HSOCKETPIPE pipe = fileSize - *received >= RECEIVE_PIPE_FROM ? CreateSocketPipe() : nullptr;
    bool writeFailed = false;
    while (!writeFailed) {
        int n;
        if (pipe) {
            BOOL written = TRUE;
            n = RecvFileChunk(sock, pipe, file, TRANSFER_CHUNK, &written);
            if (n == SOCKET_ERROR && WSAGetLastError() == WSAEOPNOTSUPP) {
                // What the pipe took is in the file before plain writes
                // follow it.
                writeFailed = !CloseSocketPipe(pipe);
                pipe = nullptr;
                continue;
            }
            if (n <= 0)
                break;
            *received += n;
            SetTransferProgress(*received, fileSize);
            writeFailed = !written;
        } else {
            // Each chunk goes to the system before the next read.
            n = recv(sock, buffer, TRANSFER_CHUNK, 0);
            if (n <= 0)
                break;
            *received += n;
            SetTransferProgress(*received, fileSize);
            writeFailed = !WriteChunk(file, buffer, (size_t)n);
        }
        const DWORD now = GetTickCount();
        rate.AddChunk(n, now, rateFormat);
        if (!floor.Keeps(now, n))
            break;
    }
    // Every byte taken reaches the file (or fails to) before the verdict.
    if (!CloseSocketPipe(pipe))
        writeFailed = true;
    return !writeFailed;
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
