// SPDX-License-Identifier: MIT
// The progress percentage and the rate window.
#include <climits>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "res/resource.h"
#include "shared/status.h"
#include "tests/transfer/fake_window.h"
#include "transfer/progress.h"

namespace {

TEST(Progress, PercentTruncatesAfterDividing) {
    struct Case {
        int64_t done, total;
        int percent;
    } cases[] = {
        {1, 3, 33},
        {2, 3, 66},
        {29, 100, 28}, // 29 / 100 * 100.0 is 28.999999999999996
        {0, 700, 0},
        {700, 700, 100},
        {0, 0, 0}, // no total: no division
        {5, 0, 0},
        {150, 100, 150},
        {5, -10, -50},
        {2684354560LL, 5368709120LL, 50}, // half of 5 GiB
        {5368709119LL, 5368709120LL, 99},
        {INT64_MAX, 1, INT_MAX},
        {INT64_MIN, 1, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(Progress, BarIsHeldWithinItsRangeAndNotRepeated) {
    // Each case runs on a thread of its own, as each worker does.
    struct Case {
        std::vector<std::pair<int64_t, int64_t>> calls;
        std::vector<int> positions; // what reached the bar, in order
    } cases[] = {
        {{{1, 3}}, {33}},
        {{{150, 100}}, {100}},
        {{{5, -10}}, {0}},
        {{{0, 0}}, {0}},
        // A worker sends a position only when it differs from its last one.
        {{{1, 1000}, {5, 1000}, {9, 1000}, {10, 1000}, {10, 1000}, {1000, 1000}}, {0, 1, 100}},
    };
    for (const Case& c : cases) {
        fakewin::Reset();
        std::thread([&] {
            for (auto [done, total] : c.calls)
                SetTransferProgress(done, total);
        }).join();
        std::vector<int> positions;
        for (const fakewin::Event& e : fakewin::Events())
            positions.push_back(e.value);
        EXPECT_EQ(positions, c.positions);
    }
}

// Feeds (bytes, tick) chunks into a window started at start and gives the
// rate texts it showed.
std::vector<std::wstring> Feed(DWORD start, std::vector<std::pair<int64_t, DWORD>> chunks,
                               RateWindow* out = nullptr) {
    fakewin::Reset();
    RateWindow w;
    w.Restart(start);
    for (auto [bytes, tick] : chunks)
        w.AddChunk(bytes, tick, L"Sending (%6.2f kb/sec)");
    if (out)
        *out = w;
    return fakewin::StatusTexts();
}

TEST(RateWindowTest, ClosesOnlyAfterThreeSeconds) {
    RateWindow w;
    // Chunks at 1 s, 2 s and 3 s count 60 KB; the one at 4 s closes the
    // window with 60 KB in 4 s and starts the next at that tick, empty.
    EXPECT_EQ(Feed(1000, {{20480, 2000}, {20480, 3000}, {20480, 4000}, {20480, 5000}}, &w),
              std::vector<std::wstring>{L"Sending ( 15.00 kb/sec)"});
    EXPECT_EQ(w.windowStart, 5000u);
    EXPECT_EQ(w.windowBytes, 0);

    // Exactly 3000 ms still counts; 3001 ms closes.
    EXPECT_TRUE(Feed(0, {{1024, 3000}}, &w).empty());
    EXPECT_EQ(w.windowBytes, 1024);
    EXPECT_EQ(Feed(0, {{1024, 3000}, {1024, 3001}}, &w),
              std::vector<std::wstring>{L"Sending (  0.33 kb/sec)"});
    EXPECT_EQ(w.windowBytes, 0);

    // A stall is averaged in: 40 KB over 10 s.
    EXPECT_EQ(Feed(0, {{40960, 500}, {1, 10000}}),
              std::vector<std::wstring>{L"Sending (  4.00 kb/sec)"});
}

TEST(RateWindowTest, ElapsedTimeSurvivesTheTickWrap) {
    // Started 2 s before the tick count wrapped, a chunk 2 s after the wrap:
    // 4 s have passed and the window closes.
    EXPECT_EQ(Feed(0xFFFFFFFFu - 1999, {{4096, 0}, {4096, 2000}}),
              std::vector<std::wstring>{L"Sending (  1.00 kb/sec)"});
    // 1 s across the wrap is 1 s, not 49 days.
    EXPECT_TRUE(Feed(0xFFFFFFFFu - 499, {{4096, 500}}).empty());
}

TEST(RateWindowTest, ClosingChunkCountsInNeitherWindow) {
    RateWindow w;
    // The second window gets only the chunk after the closing one.
    EXPECT_EQ(Feed(0, {{1024, 100}, {999999, 4000}, {2048, 4100}, {1, 8000}}, &w),
              (std::vector<std::wstring>{L"Sending (  0.25 kb/sec)", L"Sending (  0.50 kb/sec)"}));
}

// Receives that overlap each show the rate of them all over their window:
// the line says how fast this computer receives, not one receive in turn.
// A send beside them counts its own kind only.
TEST(RateWindowTest, OverlappingTransfersOfAKindShowTheirTotalRate) {
    fakewin::Reset();
    // Each worker on a thread of its own; a step at a time, in order.
    std::mutex lock;
    std::condition_variable changed;
    int step = 0;
    auto waitFor = [&](int n) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return step >= n; });
    };
    auto next = [&] {
        std::lock_guard<std::mutex> hold(lock);
        ++step;
        changed.notify_all();
    };
    std::vector<std::wstring> shown;
    // All three start their windows, then count a chunk each, then the
    // first closes its window while all run.
    auto worker = [&](TransferKind kind, int64_t bytes, bool closes) {
        TransferScope transfer(kind);
        RateWindow w;
        w.Restart(0);
        next();
        waitFor(3);
        w.AddChunk(bytes, 1000, L"Rate (%6.2f kb/sec)");
        next();
        waitFor(6);
        if (closes)
            w.AddChunk(1, 4000, L"Rate (%6.2f kb/sec)");
        next();
        waitFor(9);
    };
    // Two receives of 4 KiB and 8 KiB in the same 4 s, and a send of 1 MiB.
    std::thread a(worker, TransferKind::Receive, 4096, true);
    std::thread b(worker, TransferKind::Receive, 8192, false);
    std::thread c(worker, TransferKind::Send, 1 << 20, false);
    a.join();
    b.join();
    c.join();
    // The session's summary follows once all have ended.
    ASSERT_FALSE(fakewin::StatusTexts().empty());
    EXPECT_EQ(fakewin::StatusTexts().front(), L"Rate (  3.00 kb/sec)");

    // Alone, a receive shows its own rate, whatever others moved before.
    EXPECT_EQ(RunningTransferCount(), 0);
    std::thread([] {
        TransferScope transfer(TransferKind::Receive);
        fakewin::Reset();
        RateWindow w;
        w.Restart(0);
        w.AddChunk(2048, 1000, L"Rate (%6.2f kb/sec)");
        w.AddChunk(1, 4000, L"Rate (%6.2f kb/sec)");
        EXPECT_EQ(fakewin::StatusTexts(), std::vector<std::wstring>{L"Rate (  0.50 kb/sec)"});
    }).join();
}

TEST(RateWindowTest, RateTextIsWideEnoughAndFits) {
    struct Case {
        double rate;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"Receiving (  0.00 kb/sec)"},
        {15.0, L"Receiving ( 15.00 kb/sec)"},
        {123.456, L"Receiving (123.46 kb/sec)"},
        {98765.4321, L"Receiving (98765.43 kb/sec)"},
    };
    for (const Case& c : cases) {
        WCHAR text[RATE_TEXT_SIZE];
        ASSERT_TRUE(FormatRate(text, RATE_TEXT_SIZE, L"Receiving (%6.2f kb/sec)", c.rate));
        EXPECT_STREQ(text, c.text);
    }
    WCHAR small[8];
    EXPECT_FALSE(FormatRate(small, 8, L"Receiving (%6.2f kb/sec)", 1.0));
}

} // namespace
