// The test switch of the free-space point.
#include "platform/fs/fs_testing.h"

#include "platform/fs/fs_points.h"

void SetReportedFreeSpace(int64_t bytes) {
    fspoints::g_freeSpace = bytes < 0 ? -1 : bytes;
}
