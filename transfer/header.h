// SPDX-License-Identifier: MIT
// The transfer header: "Filename:" name "\nFile-size:" size "\n\n", then the
// file's raw bytes until the sender closes the connection.
#pragma once

#include <cstdint>

#include "platform/net/winsock.h"

constexpr int TRANSFER_PORT = 2904;
// The size of every transfer buffer; the whole header lies within the first
// TRANSFER_CHUNK bytes of a stream.
constexpr int TRANSFER_CHUNK = 20480;
// Longest header line and longest name, in bytes.
constexpr int TRANSFER_LINE_MAX = 519;
constexpr int TRANSFER_NAME_MAX = 259;

struct TransferHeader {
    // The last "Filename" value, NUL-terminated; empty when there is none.
    char fileName[TRANSFER_NAME_MAX + 1];
    // The last "File-size" value read the way atoi reads (saturating at the
    // ends of the 64-bit range); 0 when there is none.
    int64_t fileSize;
};

// True once the bytes gathered at the start of a connection can be parsed:
// they hold "\n\n" before their first NUL, or hold a NUL, or fill a whole
// TRANSFER_CHUNK.
bool IsTransferHeaderComplete(const char* data, int count);

// Parses the bytes gathered at the start of a connection (1 to
// TRANSFER_CHUNK of them). False when the header is malformed: no "\n\n"
// before the first NUL, a line without ":", a line over TRANSFER_LINE_MAX
// bytes, or a name over TRANSFER_NAME_MAX bytes. Otherwise fills header and
// the offset of the first file byte.
bool ParseTransferHeader(const char* data, int count, TransferHeader* header, int* dataOffset);

// LineBreak: the name holds a line feed, which would end its header line.
enum class TransferName { Ok, NotText, TooLong, LineBreak };

// The name a path travels under: the text after its last backslash, in UTF-8,
// NUL-terminated into name (TRANSFER_NAME_MAX + 1 bytes).
TransferName TransferNameFromPath(LPCWSTR path, char* name);

// Writes the header for the file at path as five sends: "Filename:", the
// name, "\nFile-size:", the size, "\n\n". The sends' results are not
// examined: the data sends that follow notice a broken connection. Returns
// the header's length in bytes; 0, with nothing sent, when the path gives no
// name that can travel.
int SendTransferHeader(SOCKET s, LPCWSTR path, int64_t size);
