// SPDX-License-Identifier: MIT
// The store directories the running receives write into, each held open
// once however many receives share it. A receive is given the one open for
// its store path while that path still leads to it; once the path leads
// elsewhere (the directory renamed, another made in its place) new
// receives get the directory the path leads to now, and the running ones
// keep theirs.
#pragma once

#include "platform/fs/directory.h"

// The directory at the store path (a device path); null when it cannot be
// opened, with the last error set.
HDIRECTORY OpenStoreDirectory(LPCWSTR path);
// Lets go of a directory OpenStoreDirectory gave; the last receive's
// release closes it, so an idle program holds none. Null does nothing.
void ReleaseStoreDirectory(HDIRECTORY directory);
