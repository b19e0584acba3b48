// SPDX-License-Identifier: MIT
// Test switches of the file services.
#pragma once

#include <cstdint>

// Makes GetDiskFreeSpaceExW report this many bytes free, for the caller and
// in all; a negative value goes back to the file system's own figures.
void SetReportedFreeSpace(int64_t bytes);
// Makes _getmaxstdio report this many descriptors, whatever the process's
// limit is; 0 or less goes back to the system's figure.
void SetReportedDescriptorLimit(long descriptors);
