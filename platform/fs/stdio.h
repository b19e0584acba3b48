// SPDX-License-Identifier: MIT
// File streams with wide device paths. A device path is backslash-separated
// with "\" the root; each backslash names a slash of the host, and a relative
// path stays relative to the working directory.
#pragma once

#include <cstdio>

#include "platform/base/base.h"

// Opens a regular file: mode "r" or "w", each optionally with "b" (binary and
// text are the same here). Null on failure, with errno set: a path or mode
// that does not convert, a directory, FIFO or device, and for "w" a symbolic
// link at the final component.
//
// "w" creates or empties the file without ever following a symbolic link at
// its final component and without blocking on a FIFO; its stream is
// unbuffered, so that each fwrite reaches the system before it returns.
FILE* _wfopen(LPCWSTR path, LPCWSTR mode);

// The most descriptors the process may hold open at once: files, sockets
// and pipes alike. INT_MAX where the system sets no bound.
int _getmaxstdio();
