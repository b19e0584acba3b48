// SPDX-License-Identifier: MIT
// File services on device paths beside the streams: the flags of the calls
// that put a file in place of a name (directory.h), and the user's download
// folder.
#pragma once

#include <cstdio>

#include "platform/base/base.h"
#include "platform/fs/attributes.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define ERROR_ALREADY_EXISTS 183L

// The user's download folder as a device path with its final backslash, as
// `xdg-user-dir DOWNLOAD` finds it: the XDG_DOWNLOAD_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs ($HOME expanded), else ~/Downloads. The
// folder is created, with its parents, when missing. Returns the length
// without the terminator; 0 when there is no such folder or it does not fit
// bufferLength characters with the terminator.
DWORD GetDownloadPathW(DWORD bufferLength, LPWSTR buffer);
