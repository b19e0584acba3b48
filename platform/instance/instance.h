// SPDX-License-Identifier: MIT
// One copy of the program per user: the single-instance claim. It needs no
// window system, so a copy without a display claims the same name as a copy
// with a window (the rendezvous, rendezvous.h, is how they find each other).
#pragma once

#include "platform/base/base.h"

// A mutex named per user, across this user's processes: the single-instance
// claim. The first process to create a name owns it until it ends (however
// it ends); a later one gets a handle too, with GetLastError giving
// ERROR_ALREADY_EXISTS. Null when the user has no private runtime
// directory to keep it in. Only named mutexes exist; the handle needs no
// closing (the claim lasts as long as the process).
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);

// What a handle of OpenMutexW may be used for: waiting on it (for nothing
// else here).
#define SYNCHRONIZE 0x00100000L
// Whether a process (this one or another) holds the named mutex now: a
// handle when one does, null with ERROR_FILE_NOT_FOUND when none does. It
// claims nothing, so it may be asked again and again. The handle needs no
// closing.
HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
