// SPDX-License-Identifier: MIT
// GetLocalTime over clock_gettime and localtime_r.
#include <ctime>

#include "platform/base/base.h"

void GetLocalTime(LPSYSTEMTIME time) {
    // The real-time clock is always there: reading it cannot fail.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and March as 3. The
    // weekday needs no shift, since both count from Sunday as 0.
    time->wYear = (WORD)(local.tm_year + 1900);
    time->wMonth = (WORD)(local.tm_mon + 1);
    time->wDayOfWeek = (WORD)local.tm_wday;
    time->wDay = (WORD)local.tm_mday;
    time->wHour = (WORD)local.tm_hour;
    time->wMinute = (WORD)local.tm_min;
    time->wSecond = (WORD)local.tm_sec;
    time->wMilliseconds = (WORD)(now.tv_nsec / 1000000);
}
