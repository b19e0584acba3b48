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

// Writes all length bytes of data to the file in one write; true when they
// all went.
bool WriteChunk(FILE* file, const char* data, size_t length);

// A receive that expects fewer bytes than this takes them through the chunk
// buffer: making and closing a pipe costs more than the copies it saves.
// Measured per file over loopback into tmpfs (recv and write against a pipe
// and splice): 4 KiB 21 against 35 us, 256 KiB 357 against 388 us, 1 MiB
// 1784 against 1676 us.
constexpr int64_t RECEIVE_PIPE_FROM = 512 * 1024;

// Receives until the sender closes, the connection breaks (Stop too), stays
// silent past the socket's receive timeout, falls below the rate floor, or a
// write fails; *received
// counts every byte taken from the connection, and each of them is in the
// file (or its write failed) before this returns. False when a write
// failed. buffer holds TRANSFER_CHUNK bytes. The system moves the bytes
// through a pipe where the file allows, once RECEIVE_PIPE_FROM bytes or more
// are still expected.
bool ReceiveChunks(SOCKET sock, FILE* file, char* buffer, int64_t fileSize, RateWindow& rate,
                   RateFloor& floor, LPCWSTR rateFormat, int64_t* received);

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
