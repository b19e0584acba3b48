// SPDX-License-Identifier: MIT
// Test switches and views of the file services.
#pragma once

#include <cstdint>

// Makes GetDiskFreeSpaceAtW report this many bytes
// free, for the caller and in all; a negative value goes back to the file
// system's own figures.
void SetReportedFreeSpace(int64_t bytes);
// The same for the size of the file system.
void SetReportedDiskSize(int64_t bytes);
// The next room set aside for a file (ReserveFileSpace) sets aside only its
// first `partBytes` bytes and then fails with this errno value, as a disk
// that fills meanwhile does; an errno value of 0 ends it.
void FailNextRoomSetAside(int errnoValue, int64_t partBytes);
// Calls to set room aside for a file since the test began.
int RoomSetAsideCalls();
// Readings of a file system's free space (GetDiskFreeSpaceAtW) since the
// test began.
int SpaceReadings();
// Called with the descriptor at each flush of a file's data, or of a
// directory, to its storage, before the flush (null: none).
void SetStorageFlushObserver(void (*observer)(int fd, bool directory));
// Writebacks started (StartFileWriteback) since the test began.
int WritebacksStarted();
// The next move that replaces nothing (MoveFileAtW without a flag) fails at
// its rename with this errno value: EINVAL stands for a file system that
// cannot rename so. The next removal of a name in it fails likewise. 0 ends
// either.
void FailNextRenameNoReplace(int errnoValue);
void FailNextNameRemoval(int errnoValue);
// Makes _getmaxstdio report this many descriptors, whatever the process's
// limit is; 0 or less goes back to the system's figure.
void SetReportedDescriptorLimit(long descriptors);
