// The chunk loops of the receive and send workers.
#include "transfer/chunks.h"

#include "transfer/header.h"

bool WriteChunk(FILE* file, const char* data, size_t length) {
    return length == 0 || std::fwrite(data, 1, length, file) == length;
}

bool ReceiveChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, RateWindow& rate,
                   RateFloor& floor, LPCWSTR rateFormat, int64_t* received) {
    // One pipe per receive, released on every way out. Without one, or once
    // the file refuses the system's copy, each chunk goes through buffer.
    HSOCKETPIPE pipe = CreateSocketPipe();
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

int64_t SendChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, RateWindow& rate,
                   LPCWSTR rateFormat) {
    int64_t sent = 0;
    bool kernelCopy = true;
    for (;;) {
        int64_t n;
        bool more = true;
        if (kernelCopy) {
            int moved = TransmitFileChunk(sock, file, TRANSFER_CHUNK);
            if (moved == SOCKET_ERROR && WSAGetLastError() == WSAEOPNOTSUPP) {
                kernelCopy = false;
                continue;
            }
            if (moved <= 0)
                break;
            n = moved;
        } else {
            // The whole chunk in one send; a chunk whose send fails is not
            // counted.
            size_t read = std::fread(buffer, 1, TRANSFER_CHUNK, file);
            if (read > 0 && send(sock, buffer, (int)read, 0) == SOCKET_ERROR)
                break;
            n = (int64_t)read;
            more = !std::feof(file) && !std::ferror(file);
        }
        if (n > 0) {
            sent += n;
            SetTransferProgress(sent, fileSize);
            rate.AddChunk(n, GetTickCount(), rateFormat);
        }
        if (!more)
            break;
    }
    return sent;
}
