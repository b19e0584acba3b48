// SPDX-License-Identifier: MIT
// The kind of a file named by a device path.
#pragma once

#include "platform/fs/find.h"

#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// FILE_ATTRIBUTE_DIRECTORY for a directory, FILE_ATTRIBUTE_NORMAL for a
// regular file, FILE_ATTRIBUTE_DEVICE for anything else (FIFO, socket,
// device); symbolic links are followed. INVALID_FILE_ATTRIBUTES when the path
// names nothing or does not convert; GetLastError then says
// ERROR_FILENAME_EXCED_RANGE for a name longer than its file system holds.
DWORD GetFileAttributesW(LPCWSTR path);
