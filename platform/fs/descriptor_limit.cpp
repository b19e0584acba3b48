// SPDX-License-Identifier: MIT
// The process's descriptor limit.
#include <climits>
#include <sys/resource.h>

#include "platform/fs/stdio.h"
#include "platform/fs/sys_fs.h"

// Fits the descriptor limit into an int: a negative answer, meaning no usable figure, or one above
// INT_MAX becomes INT_MAX.
int _getmaxstdio() {
    long limit = sysfs::DescriptorLimit();
    return limit < 0 || limit > INT_MAX ? INT_MAX : (int)limit;
}

long sysfs::host::DescriptorLimit() {
    rlimit limit;
    // A failed query, an unlimited soft limit and one too large for long all give -1.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > (rlim_t)LONG_MAX)
        return -1;
    return (long)limit.rlim_cur;
}
