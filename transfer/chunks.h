// SPDX-License-Identifier: MIT
// The data phase of both workers: file bytes between the connection and the
// file, one chunk of at most TRANSFER_CHUNK bytes at a time, each counted,
// shown on the progress bar and given to the rate window. The system copies
// the bytes where the file and socket allow; elsewhere they pass through the
// caller's chunk buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "platform/net/winsock.h"
#include "transfer/limits.h"
#include "transfer/progress.h"
#include "transfer/receive_room.h"

// Writes all length bytes of data to the file in one write; true when they
// all went.
bool WriteChunk(FILE* file, const char* data, size_t length);

// A receive that expects fewer bytes than this takes them through the chunk
// buffer: for a small file, making and closing a pipe costs more than the
// copies it saves; from about this size on, splicing saves more than it
// costs.
constexpr int64_t RECEIVE_PIPE_FROM = 512 * 1024;

// The receive time limit of a connection, handed to the system only when
// it changes.
class ReceiveTimeout {
  public:
    // current: the limit the socket has now (0 for none).
    ReceiveTimeout(SOCKET sock, DWORD current) : sock_(sock), current_(current) {}
    void Set(DWORD milliseconds);

  private:
    SOCKET sock_;
    DWORD current_;
};

// How a receive keeps time: the rate it shows, the floor it is held to, and
// the connection's time limit, which ends a wait once the peer has been
// silent for idleMs or the floor would break.
struct ReceivePace {
    RateWindow rate;
    RateFloor floor;
    ReceiveTimeout& timeout;
    DWORD idleMs;
    LPCWSTR rateFormat;
};

// How the data of a receive ended.
enum class ReceiveEnd {
    Whole,       // every announced byte, then the end of the stream
    Short,       // the stream ended before (closed, broken, Stop, silent, too slow)
    Overrun,     // more bytes came than were announced
    OutOfRoom,   // the store had no room for the next step above its reserve
    WriteFailed, // a write into the file failed
};

// Receives the rest of a file of fileSize bytes, *received of them in the
// file already, never more than the announcement: once all have come it
// waits for the end of the stream (a close, a reset or silence), and a byte
// more ends it as Overrun. Before bytes land the room ahead is taken
// (ReceiveRoom). *received counts every byte taken from the connection, each
// of them in the file (or its write failed) before this returns; the system
// is asked to write them back to storage as they come. buffer holds
// TRANSFER_CHUNK bytes. The system moves the bytes through a pipe where the
// file allows, once RECEIVE_PIPE_FROM bytes or more are still expected.
ReceiveEnd ReceiveChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, ReceiveRoom& room,
                         ReceivePace& pace, int64_t* received);

// Sends the file from its current position until its end, a failed read or
// a failed send; returns the bytes of the pieces sent in full. The system
// may take the file in pieces larger than a chunk; their bytes are still
// counted, shown and rated chunk by chunk, and handed gets the count after
// each piece. *fileFailed tells a file that ended before fileSize bytes, or
// could not be read, from a connection that failed. buffer holds
// TRANSFER_CHUNK bytes.
int64_t SendChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, RateWindow& rate,
                   LPCWSTR rateFormat, const std::function<void(int64_t)>& handed,
                   bool* fileFailed);
