// SPDX-License-Identifier: MIT
// Measures a file by seeking to its end.
#include "transfer/file_length.h"

#include <cstdio>

#include "platform/fs/stdio.h"

// ftell returns a long, which at 32 bits could not hold sizes of 2 GiB or more.
static_assert(sizeof(long) >= 8, "file positions need 64 bits");

int64_t GetFileLength(LPCWSTR path) {
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return -1;
    long position = std::ftell(file);
    // Stays -1 when the opened file cannot seek, the same result as a failed open.
    long size = -1;
    if (position >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
        std::fseek(file, position, SEEK_SET);
    }
    std::fclose(file);
    return size;
}
