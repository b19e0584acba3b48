// SPDX-License-Identifier: MIT
// The rate floor over a sliding minute, on a clock of the test's own.
#include <gtest/gtest.h>

#include "transfer/limits.h"

namespace {

constexpr DWORD kNever = 0xFFFFFFFFu;

// When the floor ends a receive whose sender sends `bytes` every `everyMs`
// (the first time at firstMs), as the worker meets the floor: at each
// arrival, and at the time it says the floor breaks if nothing comes before
// (the connection's time limit). kNever when it is not ended within
// horizonMs. The ticks begin at startTick.
DWORD EndsAt(DWORD startTick, int64_t bytes, DWORD firstMs, DWORD everyMs, DWORD horizonMs) {
    RateFloor floor(60000, 1024);
    floor.Restart(startTick);
    DWORD t = 0;
    DWORD next = firstMs;
    while (t < horizonMs) {
        const DWORD until = floor.MsUntilBroken(startTick + t);
        if (until == 0)
            return t;
        if (until < next - t) {
            t += until;
            continue;
        }
        t = next;
        if (!floor.Keeps(startTick + t, bytes))
            return t;
        next = everyMs > kNever - next ? kNever : next + everyMs;
    }
    return kNever;
}

TEST(RateFloor, FewerThanAKibibyteInAnyMinuteEndsTheReceiveWithinAFewSeconds) {
    struct Case {
        const char* what;
        int64_t bytes;
        DWORD firstMs, everyMs;
        DWORD earliest, latest; // the end, kNever for none
    } cases[] = {
        {"342 bytes every 29 s (707 a minute)", 342, 100, 29000, 60000, 63000},
        {"512 bytes every 30.4 s: some minutes hold one send", 512, 100, 30400, 60000, 63000},
        {"1 KiB every 61 s: ended before the second", 1024, 100, 61000, 60100, 61000},
        {"a burst, then silence: a minute after it", 1 << 20, 5000, kNever, 65000, 65500},
        {"nothing after the header: the first minute", 0, kNever, kNever, 60000, 60000},
        {"1100 bytes every 25 s", 1100, 100, 25000, kNever, kNever},
        {"1 KiB every 59 s", 1024, 100, 59000, kNever, kNever},
        {"a byte every 50 ms (1200 a minute)", 1, 50, 50, kNever, kNever},
    };
    for (const Case& c : cases) {
        // Also across the ticks' wrap, 49 days after the system started.
        for (DWORD start : {0u, 0xFFFFF000u}) {
            SCOPED_TRACE(std::string(c.what) + (start ? ", ticks wrapping" : ""));
            const DWORD end = EndsAt(start, c.bytes, c.firstMs, c.everyMs, 600000);
            EXPECT_GE(end, c.earliest);
            EXPECT_LE(end, c.latest);
        }
    }
}

TEST(RateFloor, SaysHowLongItHoldsWithoutMoreBytes) {
    RateFloor floor(60000, 1024);
    floor.Restart(1000);
    // No minute has passed: it holds until the first one has.
    EXPECT_EQ(floor.MsUntilBroken(1000), 60000u);
    EXPECT_TRUE(floor.Keeps(11000, 2000));
    // 2000 bytes 10 s in hold it until a minute after them (and the rest
    // of their 250 ms slot).
    EXPECT_EQ(floor.MsUntilBroken(11000), 60250u);
    EXPECT_EQ(floor.MsUntilBroken(71000), 250u);
    EXPECT_EQ(floor.MsUntilBroken(71250), 0u);
    EXPECT_FALSE(floor.Keeps(71300, 5000)) << "too late: the minute before held nothing";
    // A new start forgets what came.
    floor.Restart(80000);
    EXPECT_EQ(floor.MsUntilBroken(80000), 60000u);
}

} // namespace
