// File services on device paths beside the streams: putting a file in place
// of a name, new hidden files, and the user's download folder.
#pragma once

#include <cstdio>

#include "platform/base/base.h"
#include "platform/fs/attributes.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define ERROR_ALREADY_EXISTS 183L

// Gives the file `existing` the name `newName` in one step: a reader sees the
// old file or the new one, never a mix. With MOVEFILE_REPLACE_EXISTING an
// entry already at newName is replaced itself; a symbolic link or a hard link
// there is replaced as a name, what it leads to is not touched. Fails on a
// directory at newName. Only MOVEFILE_REPLACE_EXISTING is offered.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags);

// Creates a new, empty, hidden file (its name begins with a dot) with a
// unique name in directory (a device path ending with a backslash) and opens
// it for binary writing, unbuffered, as _wfopen "wb" does. The file is
// created exclusively: nothing that already exists is opened, and a link
// planted under the chosen name is not followed. Its device path goes into
// path (pathSize characters with the terminator). Null on failure, with
// errno set (ENAMETOOLONG when path has no room).
FILE* CreateHiddenFileW(LPCWSTR directory, LPWSTR path, int pathSize);

// The user's download folder as a device path with its final backslash, as
// `xdg-user-dir DOWNLOAD` finds it: the XDG_DOWNLOAD_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs ($HOME expanded), else ~/Downloads. The
// folder is created, with its parents, when missing. Returns the length
// without the terminator; 0 when there is no such folder or it does not fit
// bufferLength characters with the terminator.
DWORD GetDownloadPathW(DWORD bufferLength, LPWSTR buffer);
