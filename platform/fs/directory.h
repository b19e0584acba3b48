// SPDX-License-Identifier: MIT
// A directory held open, and the work a receive does inside it by name:
// new hidden files, checks, renames and free space. Everything done through
// the handle follows the directory itself, also when it is renamed or moved
// meanwhile.
#pragma once

#include <cstdio>

#include "platform/base/base.h"
#include "platform/fs/attributes.h"
#include "platform/fs/files.h"

#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define ERROR_DISK_FULL 112L

typedef struct HDIRECTORY__* HDIRECTORY;

union ULARGE_INTEGER {
    ULONGLONG QuadPart;
};
typedef ULARGE_INTEGER* PULARGE_INTEGER;

// Opens the directory at a device path; null when it is none or cannot be
// opened. CloseDirectory releases it.
HDIRECTORY OpenDirectoryW(LPCWSTR path);
void CloseDirectory(HDIRECTORY directory);

// What tells a directory from every other while it exists: its file system
// and its number there. Every path and handle of one directory gives the
// same; a directory made in its place after it was renamed gives another.
struct DIRECTORY_ID {
    ULONGLONG volume;
    ULONGLONG index;
};
// Of the directory open as the handle, and of the one at a device path (a
// link there followed). FALSE when it cannot be read, or the path names no
// directory.
BOOL GetDirectoryId(HDIRECTORY directory, DIRECTORY_ID* id);
BOOL GetDirectoryIdW(LPCWSTR path, DIRECTORY_ID* id);

// The first part of the name of every hidden file CreateHiddenFileAtW makes.
#define HIDDEN_FILE_PREFIX L".zaprel-"

// Creates a new, empty, hidden file in the directory and opens it for binary
// writing, unbuffered: its name is HIDDEN_FILE_PREFIX, the process, a count
// and random bits, then "-" and forName where the whole name fits the file
// system's 255 bytes (else forName is left out). It is created exclusively,
// never through a link, and while it is open no other process may take it
// (IsFileAbandonedAtW says so). Its name goes into name (nameSize characters
// with the terminator). Null on failure, with errno set.
FILE* CreateHiddenFileAtW(HDIRECTORY directory, LPCWSTR forName, LPWSTR name, int nameSize);

// The kind of the entry name in the directory, as GetFileAttributesW gives
// it, except that a symbolic link there is not followed: it is
// FILE_ATTRIBUTE_REPARSE_POINT, whatever it points to.
DWORD GetFileAttributesAtW(HDIRECTORY directory, LPCWSTR name);

// Renames the entry `existing` of the directory to `newName` in one step.
// With MOVEFILE_REPLACE_EXISTING an entry at newName is replaced itself (a
// link as a name, what it leads to untouched); it fails on a directory
// there. With 0 nothing is replaced: an entry at newName fails the call with
// ERROR_ALREADY_EXISTS.
BOOL MoveFileAtW(HDIRECTORY directory, LPCWSTR existing, LPCWSTR newName, DWORD flags);

// Sets room aside on the file's storage for its bytes from `offset` on, for
// `bytes` bytes, without changing its length, so that its writes need not
// find room one page at a time; it may be called while the file is written
// below `offset`. FALSE where the storage cannot, or where its room is
// memory (tmpfs: ERROR_NOT_SUPPORTED), and the file then grows as it is
// written; ERROR_DISK_FULL when the storage has not that much room left, in
// which case part of it may be set aside all the same (ReleaseUnusedSpace
// gives it back).
BOOL ReserveFileSpace(FILE* file, int64_t offset, int64_t bytes);
// Gives back the room set aside past the file's end; for the entry name of
// the directory, a regular file, without opening it for the caller. Not
// while anyone still writes to the file: its end is read first, then cut to.
BOOL ReleaseUnusedSpace(FILE* file);
BOOL ReleaseUnusedSpaceAtW(HDIRECTORY directory, LPCWSTR name);

// Starts writing the file's bytes from `offset` to its end to its storage,
// without waiting for them, so that a flush later finds little left to do.
BOOL StartFileWriteback(FILE* file, int64_t offset);
// Returns once the file's bytes, and what it takes to read them back, are on
// its storage (its written bytes reach the system first).
BOOL FlushFileToDisk(FILE* file);
// Returns once the directory's entries (a name a file took in it) are on
// its storage.
BOOL FlushDirectoryToDisk(HDIRECTORY directory);

// True when name is a regular file of the directory that no open
// CreateHiddenFileAtW file of any process holds: its maker ended without
// putting it in place.
BOOL IsFileAbandonedAtW(HDIRECTORY directory, LPCWSTR name);

// The free space of the file system holding a directory held open: for the
// caller (what it may write), in all, and free in all. Any pointer may be
// null.
BOOL GetDiskFreeSpaceAtW(HDIRECTORY directory, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes,
                         PULARGE_INTEGER totalNumberOfFreeBytes);
