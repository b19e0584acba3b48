// SPDX-License-Identifier: MIT
// The receiving server and receive worker against scripted senders.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cwchar>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/fs/directory.h"
#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/fail_close.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/sender_hears.h"
#include "tests/transfer/test_limits.h"
#include "tests/transfer/worker_support.h"
#include "transfer/header.h"
#include "transfer/recover.h"

namespace {

// These three texts are compared whole with what the fake window recorded, so one character of
// difference fails a test. The box text has no full stop; where a box gives a reason as well, the
// test spells out the entire longer text instead of using this constant.
const std::wstring kReceived = L"File received.";
const std::wstring kNotReceived = L"File not received.";
const std::wstring kCannotOpen = L"Cannot open file";

// The contents of the hidden files in dir: the bytes of receives still
// under way.
std::vector<std::string> Unfinished(const std::string& dir);

// The path must end in a slash, because name and path are simply joined. Each content is a
// snapshot of a file that may still be growing, so callers poll this while the sender pauses.
std::vector<std::string> Unfinished(const std::string& dir) {
    std::vector<std::string> contents;
    for (const std::string& name : Entries(dir))
        if (name[0] == '.')
            contents.push_back(ReadFile(dir + name));
    return contents;
}

int ThreadCount() {
    // Linux has one directory here for each thread of the process, and Entries leaves out the two
    // dot entries, so the length of the list is the number of threads.
    return (int)Entries("/proc/self/task").size();
}

// Matches the entire content, not a prefix: once "abcdef" is in the file, a search for "abc" finds
// nothing. A test must therefore hold back further bytes until its wait has succeeded.
bool HasUnfinished(const std::string& dir, const std::string& content) {
    auto all = Unfinished(dir);
    return std::find(all.begin(), all.end(), content) != all.end();
}

class Receive : public testing::Test {
  protected:
    void SetUp() override {
        StartServerOnce();
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
    }

    // One sender: connects, sends the pieces (each in a read of its own),
    // ends its side and waits for the receiver's end (DeliverAndHear).
    void Deliver(const std::vector<std::string>& pieces) { DeliverAndHear(pieces); }

    // path() is the host path and ends in a slash; device() is the form the window's field takes
    // and ends in a backslash. File names are appended directly to either.
    TempDir store;
};

// An empty box means that no box may appear at all. Content tells two cases apart: nullopt demands
// an empty store directory and leaves the file name unused, while an empty string demands a file
// of no bytes, as for the declared size 0.
struct Expect {
    std::wstring status;
    std::wstring box;
    std::string file;                   // name in the store directory; empty: none
    std::optional<std::string> content; // nullopt: no file at all
};

void Check(const std::string& what, const Expect& e, const TempDir& store, Heard heard) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(WaitForEnd(e.status, e.box));
    EXPECT_EQ(heard, e.status == kReceived ? Heard::Close : Heard::Reset);
    // The final status is the last text; nothing raised a box unasked.
    EXPECT_EQ(fakewin::StatusTexts().back(), e.status);
    EXPECT_EQ(fakewin::Boxes(),
              e.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{e.box});
    EXPECT_EQ(fakewin::StatusTexts().front(), L"Receiving");
    if (e.status == kReceived) {
        EXPECT_EQ(fakewin::Position(), 100);
    }
    if (!e.content) {
        EXPECT_EQ(Entries(store.path()), std::vector<std::string>{});
    } else {
        EXPECT_EQ(Entries(store.path()), std::vector<std::string>{e.file});
        EXPECT_TRUE(ReadFile(store.path() + e.file) == *e.content)
            << ReadFile(store.path() + e.file).size() << " bytes";
    }
    EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
    EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
    EXPECT_TRUE(fakewin::Grayed(IDM_STOP));
    EXPECT_FALSE(fakewin::Grayed(IDM_SEND));
}

// An empty list of pieces is a sender that connects and closes without a byte. Pieces are sent
// apart from each other so that a header split in the middle is met in several reads.
struct Case {
    const char* what;
    std::vector<std::string> pieces;
    Expect expect;
};

TEST_F(Receive, StreamsAndTheirOutcome) {
    const std::string p700 = Pattern(700), p40960 = Pattern(40960), p10 = Pattern(10);
    const std::vector<Case> cases = {
        {"whole file in one piece",
         {Header("photo.jpg", 700) + p700},
         {kReceived, L"", "photo.jpg", p700}},
        {"header in the sender's five pieces, then data",
         {"Filename:", "photo.jpg", "\nFile-size:", "700", "\n\n", p700.substr(0, 300),
          p700.substr(300)},
         {kReceived, L"", "photo.jpg", p700}},
        {"size a whole multiple of the chunk",
         {Header("m.bin", 40960), p40960.substr(0, 20480), p40960.substr(20480)},
         {kReceived, L"", "m.bin", p40960}},
        {"short stream",
         {Header("s.bin", 10) + p10.substr(0, 5)},
         {kNotReceived, L"", "s.bin.part", p10.substr(0, 5)}},
        // No byte past the announced size is written.
        {"longer stream",
         {Header("l.bin", 5) + p10},
         {kNotReceived, L"", "l.bin.part", p10.substr(0, 5)}},
        {"longer in a later read",
         {Header("later.bin", 5) + p10.substr(0, 3), p10.substr(3)},
         {kNotReceived, L"", "later.bin.part", p10.substr(0, 5)}},
        {"longer once the size has come",
         {Header("after.bin", 5) + p10.substr(0, 5), "x"},
         {kNotReceived, L"", "after.bin.part", p10.substr(0, 5)}},
        // Without a size of 1 or more there is nothing to hold the stream to.
        {"size 0", {Header("zero.bin", 0)}, {kNotReceived, L"", "", std::nullopt}},
        {"negative size", {Header("neg.bin", -5) + "abc"}, {kNotReceived, L"", "", std::nullopt}},
        {"the most negative size",
         {"Filename:min.bin\nFile-size:-9223372036854775808\n\nabc"},
         {kNotReceived, L"", "", std::nullopt}},
        {"no File-size line",
         {"Filename:nosize.bin\n\nabc"},
         {kNotReceived, L"", "", std::nullopt}},
        {"the largest size",
         {Header("max.bin", INT64_MAX) + "abc"},
         {kNotReceived, L"Cannot open file\nNot enough free space in the store folder for 8.0 EiB.",
          "", std::nullopt}},
        {"a size past 64 bits",
         {"Filename:huge.bin\nFile-size:99999999999999999999999\n\nabc"},
         {kNotReceived, L"Cannot open file\nNot enough free space in the store folder for 8.0 EiB.",
          "", std::nullopt}},
        // Cut to 32 bits the declared size would be the 700 bytes that came.
        {"size past 32 bits",
         {Header("wide.bin", (1LL << 32) + 700) + p700},
         {kNotReceived, L"", "wide.bin.part", p700}},
        {"name outside ASCII",
         {Header("\xc3\xa9t\xc3\xa9.txt", 3) + "abc"},
         {kReceived, L"", "\xc3\xa9t\xc3\xa9.txt", "abc"}},
        {"backslash directory part",
         {Header("sub\\x.txt", 3) + "abc"},
         {kReceived, L"", "x.txt", "abc"}},
        {"parent directory part",
         {Header("../x.txt", 3) + "abc"},
         {kReceived, L"", "x.txt", "abc"}},
        {"absolute name", {Header("/tmp/x.txt", 3) + "abc"}, {kReceived, L"", "x.txt", "abc"}},
        {"mixed separators",
         {Header("a/b\\..\\x.txt", 3) + "abc"},
         {kReceived, L"", "x.txt", "abc"}},
        {"no Filename line", {"File-size:3\n\nabc"}, {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name is a directory",
         {Header("sub\\", 3) + "abc"},
         {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name is a dot", {Header(".", 3) + "abc"}, {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name is two dots",
         {Header("x/..", 3) + "abc"},
         {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name not UTF-8",
         {Header("\xff.txt", 3) + "abc"},
         {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"malformed header",
         {"Filename:a\nno colon\n\nabc"},
         {kNotReceived, L"", "", std::nullopt}},
        {"a full buffer without blank line",
         {std::string(20480, 'h'), "more"},
         {kNotReceived, L"", "", std::nullopt}},
        {"connects and closes", {}, {kNotReceived, L"", "", std::nullopt}},
        {"first piece of the header, then closes",
         {"Filename:"},
         {kNotReceived, L"", "", std::nullopt}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, dir.device());
        Heard heard = DeliverAndHear(c.pieces);
        Check(c.what, c.expect, dir, heard);
    }
}

TEST_F(Receive, PathLimitCountsStorePathAndName) {
    const size_t room = 259 - store.device().size();
    const std::string fits(room, 'f'), tooLong(room + 1, 'g');
    Heard heard = DeliverAndHear({Header(fits, 1) + "x"});
    Check("fits", {kReceived, L"", fits, "x"}, store, heard);
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());
    Deliver({Header(tooLong, 1) + "x"});
    ASSERT_TRUE(WaitForEnd(kNotReceived, kCannotOpen));
    EXPECT_FALSE(FileExists(store.path() + tooLong));
}

TEST_F(Receive, EachChunkIsOnDiskBeforeTheNextRead) {
    // While the sender pauses, everything sent so far is already on disk.
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    const std::string data = Pattern(50000);
    // Twice as many bytes are declared as will ever be sent. The receive therefore cannot end
    // before the close, and both looks at the disk below happen while it is running.
    ASSERT_TRUE(peer::SendAll(fd, Header("live.bin", 100000) + data.substr(0, 1000)));
    EXPECT_TRUE(
        fakewin::WaitFor([&] { return HasUnfinished(store.path(), data.substr(0, 1000)); }));
    ASSERT_TRUE(peer::SendAll(fd, data.substr(1000)));
    // The remaining 49000 bytes need at least three reads of 20480. This succeeds only when the
    // last of them is readable through the file system while the worker is already waiting for
    // more, so bytes held in a user-space buffer would show here.
    EXPECT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), data); }));
    EXPECT_FALSE(SawStatus(kReceived) || SawStatus(kNotReceived));
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kNotReceived));
    EXPECT_EQ(ReadFile(store.path() + "live.bin.part"), data);
}

TEST_F(Receive, StopWhileWaitingForData) {
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendAll(fd, Header("part.bin", 1000) + "first"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "first"); }));
    EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
    EXPECT_TRUE(fakewin::Enabled(IDC_STOP));
    CancelTransfers();
    // The sender is told at once, by a reset with no orderly end before it.
    EXPECT_EQ(HearEnd(fd), Heard::Reset);
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_EQ(fakewin::Position(), 0);
    EXPECT_TRUE(fakewin::Boxes().empty());
    EXPECT_EQ(Entries(store.path()), std::vector<std::string>{"part.bin.part"});
    EXPECT_EQ(ReadFile(store.path() + "part.bin.part"), "first");
    EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
    EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
    peer::Close(fd);
}

// A single call has to reach both workers. Each one's first bytes are awaited on disk before the
// next step, which makes sure that two receives are really running when the stop comes.
TEST_F(Receive, StopEndsEveryRunningReceive) {
    int first = peer::Connect();
    ASSERT_TRUE(peer::SendAll(first, Header("one.bin", 6) + "abc"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "abc"); }));
    int second = peer::Connect();
    ASSERT_TRUE(peer::SendAll(second, Header("two.bin", 6) + "xyz"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "xyz"); }));
    EXPECT_EQ(RunningTransferCount(), 2);

    CancelTransfers();
    // Both end, the window turns idle once, when the last has ended, and
    // "Canceled." stays: nothing was shown over it.
    ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    // Waited for separately from the count of running transfers, as the two are not assumed to
    // change at the same instant. Exactly one turn to idle is expected, not one for each worker.
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 1; }));
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_FALSE(SawStatus(kNotReceived));
    // The extra parentheses are needed: the preprocessor would otherwise take the comma inside the
    // braces as separating macro arguments.
    EXPECT_EQ(Entries(store.path()), (std::vector<std::string>{"one.bin.part", "two.bin.part"}));
    EXPECT_EQ(ReadFile(store.path() + "one.bin.part"), "abc");
    EXPECT_EQ(ReadFile(store.path() + "two.bin.part"), "xyz");
    // The peers close only now, so a lost connection cannot have been what ended the receives
    // above.
    peer::Close(first);
    peer::Close(second);
}

// A peer's failures bring one box at a time, and none again for the quiet
// time after the user has dismissed one: they end on the status line alone.
TEST_F(Receive, APeerBoxNeitherStacksNorComesBackSoon) {
    auto failures = [] {
        auto texts = fakewin::StatusTexts();
        return std::count(texts.begin(), texts.end(), kNotReceived);
    };
    auto nameless = [&](long n) {
        Deliver({"File-size:3\n\nabc"});
        return fakewin::WaitFor([&] { return failures() == n && fakewin::IdleCount() > 0; });
    };
    ChangeTestLimits([](TransferLimits& l) { l.peerBoxQuietMs = 30000; });
    fakewin::HoldBoxes(true);
    ASSERT_TRUE(nameless(1));
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::OpenBoxCount() == 1; }));
    ASSERT_TRUE(nameless(2));
    EXPECT_EQ(fakewin::OpenBoxCount(), 1);
    fakewin::HoldBoxes(false);
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::OpenBoxCount() == 0; }));
    ASSERT_TRUE(nameless(3));
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{kCannotOpen});
    // Once the quiet time is over, the next failure has its box.
    ChangeTestLimits([](TransferLimits& l) { l.peerBoxQuietMs = 1; });
    ASSERT_TRUE(nameless(4));
    EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::Boxes().size() == 2; }));
    ResetTestLimits();
}

// Descriptors of this process open on the directory at path.
int DescriptorsOn(const std::string& path) {
    struct stat wanted;
    if (stat(path.c_str(), &wanted) != 0)
        return 0;
    int count = 0;
    for (const std::string& fd : Entries("/proc/self/fd")) {
        struct stat st;
        if (stat(("/proc/self/fd/" + fd).c_str(), &st) == 0 && st.st_dev == wanted.st_dev &&
            st.st_ino == wanted.st_ino)
            ++count;
    }
    return count;
}

// The receives into one store hold it open once among them. Once the store
// path leads to another directory (the store renamed, a new one made in its
// place), new receives go there and the running ones end where they began.
TEST_F(Receive, ReceivesShareTheStoreDirectoryTheirPathLeadsTo) {
    std::vector<int> held;
    for (int i = 0; i < 5; ++i) {
        std::string data = "abc" + std::to_string(i);
        int fd = peer::Connect();
        ASSERT_TRUE(peer::SendAll(fd, Header("held" + std::to_string(i), 8) + data));
        ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), data); }));
        held.push_back(fd);
    }
    EXPECT_EQ(DescriptorsOn(store.path()), 1);

    TempDir elsewhere;
    const std::string moved = elsewhere.path() + "moved/";
    ASSERT_EQ(rename(store.path().c_str(), moved.c_str()), 0);
    ASSERT_EQ(mkdir(store.path().c_str(), 0700), 0);
    Deliver({Header("fresh.bin", 5) + "fresh"});
    EXPECT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "fresh.bin") == "fresh"; }));
    EXPECT_FALSE(FileExists(moved + "fresh.bin"));

    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(peer::SendAll(held[i], "defg"));
        peer::Close(held[i]);
    }
    EXPECT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadFile(moved + "held" + std::to_string(i)), "abc" + std::to_string(i) + "defg");
    EXPECT_EQ(DescriptorsOn(moved), 0);
    EXPECT_EQ(DescriptorsOn(store.path()), 0);
}

// The window stays busy while any receive runs, and the last one to end sums
// up all that ran since it was idle: no failure hides behind a success.
TEST_F(Receive, OverlappingReceivesAreSummedUp) {
    // Every receive declares 3 bytes and has sent 1. A rest of "bc" completes it, "b" leaves it at
    // 2 of 3 and an empty rest at 1 of 3, both short. The number in each pair is the receive's
    // index in the order a, b, c.
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> ends; // which receive, its bytes after the first
        bool stop;                                     // Stop for the rest once those ended
        std::wstring last;
    } cases[] = {
        {"all whole", {{0, "bc"}, {1, "bc"}, {2, "bc"}}, false, L"3 files received."},
        {"a short one among them",
         {{0, "bc"}, {1, "b"}, {2, "bc"}},
         false,
         L"2 files received, 1 not received."},
        {"the last to end is whole, an earlier one failed",
         {{2, ""}, {0, "bc"}, {1, "bc"}},
         false,
         L"2 files received, 1 not received."},
        {"one ended, Stop for the rest", {{1, "bc"}}, true, L"1 file received, 2 stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, dir.device());
        // Three receives at once, each with its first byte in the store.
        std::vector<int> fds;
        for (const char* name : {"a", "b", "c"}) {
            int fd = peer::Connect();
            ASSERT_TRUE(peer::SendAll(fd, Header(name, 3) + "a"));
            fds.push_back(fd);
            // Waiting for as many hidden files as there are connections starts the receives one
            // after another, so all three overlap before the first of them is allowed to end.
            ASSERT_TRUE(
                fakewin::WaitFor([&] { return Unfinished(dir.path()).size() == fds.size(); }));
        }
        for (size_t i = 0; i < c.ends.size(); ++i) {
            // A reference, so that the -1 written after the close reaches the list and the
            // clean-up at the end skips this connection.
            int& fd = fds[(size_t)c.ends[i].first];
            ASSERT_TRUE(peer::SendAll(fd, c.ends[i].second));
            peer::Close(fd);
            fd = -1;
            const int left = 3 - (int)(i + 1);
            // The next receive may end only after this one is counted out. The case is about the
            // order of the ends, since the last one writes the sum, and without the wait the
            // workers could finish in any order.
            ASSERT_TRUE(fakewin::WaitFor([&] { return RunningTransferCount() == left; }));
            // With receives left, the window must still look busy: Send disabled, Stop enabled and
            // not one turn to idle so far. After the last one this is checked the other way round
            // below.
            if (left > 0) {
                EXPECT_EQ(fakewin::IdleCount(), 0);
                EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
                EXPECT_TRUE(fakewin::Enabled(IDC_STOP));
            }
        }
        if (c.stop)
            CancelTransfers();
        // The sum covers what ran since the window was last idle. A count of 2 would mean that it
        // had turned idle in between and the sum had been split.
        ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 1; }));
        EXPECT_EQ(fakewin::StatusTexts().back(), c.last);
        EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
        EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
        for (int fd : fds)
            if (fd >= 0)
                peer::Close(fd);
    }
}

TEST_F(Receive, FailedCloseIsNotReceived) {
    WriteFile(store.path() + "x.txt", "older");
    // Armed only after the older file has been written, so that the failure is kept for the file
    // of the receive.
    FailNextWrittenFileClose();
    Deliver({Header("x.txt", 3) + "new"});
    ASSERT_TRUE(WaitForEnd(kNotReceived));
    // Shows that the arranged failure really took place. All 3 declared bytes arrive, so without
    // it the receive would count as a success.
    EXPECT_TRUE(WrittenFileCloseFailed());
    EXPECT_FALSE(SawStatus(kReceived));
    EXPECT_EQ(ReadFile(store.path() + "x.txt"), "older");
    // The bytes are kept under the .part name even though their number was right, and the older
    // file is neither replaced nor removed.
    EXPECT_EQ(Entries(store.path()), (std::vector<std::string>{"x.txt", "x.txt.part"}));
}

// A peer that vanishes mid-receive is found out by the system's probes,
// with the timing of the limits a worker starts with, also when they
// differ from those in force when the server started.
TEST_F(Receive, ConnectionsProbeWithTheLimitsTiming) {
    struct Case {
        const char* what;
        std::function<void(TransferLimits&)> limits;
    } cases[] = {
        {"the limits the server started with", [](TransferLimits&) {}},
        {"limits changed since",
         [](TransferLimits& l) {
             l.keepAliveIdleSeconds = 33;
             l.keepAliveIntervalSeconds = 4;
             l.keepAliveProbes = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changed before the connection is made, because the worker takes the limits in force when
        // it starts.
        ChangeTestLimits(c.limits);
        // Read after the change, so the same check serves both cases: the first expects the values
        // already in force, the second 33, 4 and 3.
        const TransferLimits limits = CurrentTransferLimits();
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        // Half a header: the worker waits for the rest.
        ASSERT_TRUE(peer::SendAll(fd, "Filename:x.txt\n"));
        // Polled, because accepting the connection and setting its options happen on other threads
        // and may come after the send has returned.
        EXPECT_TRUE(fakewin::WaitFor([&] {
            peer::Probes p = peer::ServerEndProbes(fd);
            return p.on == 1 && p.idleSeconds == (int)limits.keepAliveIdleSeconds &&
                   p.intervalSeconds == (int)limits.keepAliveIntervalSeconds &&
                   p.count == (int)limits.keepAliveProbes;
        }));
        peer::Close(fd);
        EXPECT_TRUE(WaitForEnd(kNotReceived));
        // Put back only after the receive has ended, so that the worker of this case never sees
        // the limits change under it.
        ResetTestLimits();
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
    }
}

TEST_F(Receive, ConnectionWaitsForAWorkerThread) {
    // No worker waits for the next address here: each connection needs a
    // thread of its own.
    ChangeTestLimits([](TransferLimits& l) { l.workerIdleMs = 0; });
    ASSERT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 1; })); // the listener
    // A short shortage: the file arrives once a thread can be had.
    FailNextThreadStarts(10);
    Deliver({Header("x.txt", 3) + "abc"});
    ASSERT_TRUE(WaitForEnd(kReceived));
    EXPECT_EQ(ReadFile(store.path() + "x.txt"), "abc");

    // One that lasts: the connection is closed after a while, not leaked.
    ChangeTestLimits([](TransferLimits& l) { l.threadGiveUpMs = 300; });
    FailNextThreadStarts(1 << 30);
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendAll(fd, Header("y.txt", 3) + "abc"));
    EXPECT_EQ(peer::ReadAll(fd), "");
    peer::Close(fd);
    FailNextThreadStarts(0);
    ResetTestLimits();
    EXPECT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 1; }));
    EXPECT_FALSE(FileExists(store.path() + "y.txt"));
    // The next connection gets its worker.
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());
    Deliver({Header("z.txt", 3) + "abc"});
    EXPECT_TRUE(WaitForEnd(kReceived));
}

// Two workers at once, one for a stalled receive and one for a file beside
// it, until both have ended.
void RunTwoWorkers(const std::string& store) {
    int first = peer::Connect();
    ASSERT_TRUE(peer::SendAll(first, Header("first.bin", 10) + "abc"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store, "abc"); }));
    DeliverAndHear({Header("a.txt", 3) + "abc"});
    ASSERT_TRUE(fakewin::WaitFor([&] { return FileExists(store + "a.txt"); }));
    peer::Close(first);
    ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
}

// A worker whose connections are done waits a while for the next address
// that needs one, so that a stream of connections needs no new thread each;
// every connection still has a worker of its own at once, a stalled receive
// holding up none.
TEST_F(Receive, WorkersWaitAWhileForTheNextConnection) {
    ChangeTestLimits([](TransferLimits& l) { l.workerIdleMs = 60000; });
    ASSERT_NO_FATAL_FAILURE(RunTwoWorkers(store.path()));

    // With no thread to be had, the waiting workers take the next two
    // connections, the second while the first is stalled.
    FailNextThreadStarts(1 << 30);
    int second = peer::Connect();
    ASSERT_TRUE(peer::SendAll(second, Header("second.bin", 10) + "def"));
    EXPECT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "def"); }));
    Deliver({Header("b.txt", 3) + "abc"});
    EXPECT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "b.txt") == "abc"; }));
    EXPECT_TRUE(HasUnfinished(store.path(), "def"));
    peer::Close(second);
    FailNextThreadStarts(0);
    ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    EXPECT_TRUE(fakewin::WaitFor([&] { return FileExists(store.path() + "second.bin.part"); }));
    ResetTestLimits();
}

// Once nothing came for their time, the waiting workers end: an idle
// program keeps no thread for receives.
TEST_F(Receive, WaitingWorkersEndAfterTheirTime) {
    ChangeTestLimits([](TransferLimits& l) { l.workerIdleMs = 50; });
    const int threads = ThreadCount();
    ASSERT_NO_FATAL_FAILURE(RunTwoWorkers(store.path()));
    EXPECT_TRUE(fakewin::WaitFor([&] { return ThreadCount() <= threads; }))
        << ThreadCount() - threads << " threads more";
    ResetTestLimits();
}

// ---- What a peer can do, and what the user finds afterwards ----

struct Scene {
    TempDir store;
    // Stands for the user's other files. Links planted in the store point here, and the checks
    // look at whether anything in it was touched.
    TempDir outside;
    std::string Path(const std::string& name) const { return store.path() + name; }
};

// The loop sets the store path, runs act, awaits status and box, compares the directory with
// after, and then runs check if there is one. An act with several deliveries awaits all ends but
// the last itself. Directories, links and FIFOs count as an empty string in after.
struct Scenario {
    const char* what;
    std::function<void(Scene&)> act;
    std::wstring status;
    std::wstring box;
    // The whole store directory afterwards, name by name; nothing hidden
    // may be left.
    std::map<std::string, std::string> after;
    std::function<void(Scene&)> check;
};

void DeliverTo(const std::vector<std::string>& pieces) {
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendPieces(fd, pieces));
    peer::Close(fd);
}

// A connection holding a header and some data; the data is in the worker's
// hands (the bar has moved) when this returns.
int Started(const std::string& name, int64_t size, const std::string& data, int percent) {
    // Checks here are non-fatal because a fatal assertion can only be used in a function returning
    // void. The percentage passed in must not be 0, where the bar starts, or the wait would prove
    // nothing: 400 of 1000 bytes gives 40.
    int fd = peer::Connect();
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(peer::SendAll(fd, Header(name, size) + data));
    EXPECT_TRUE(fakewin::WaitFor([&] { return fakewin::Position() == percent; }));
    return fd;
}

// A fresh window for the next delivery of the same case, store path kept.
void Again(const Scene& s) {
    // Files from the case's earlier deliveries stay and add up in the store. It is to be called
    // only after the previous end was awaited, since resetting drops the texts that show it.
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, s.store.device());
}

void Plant(const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes);
}

// A name of two bytes a character in UTF-8.
std::string Accented(int characters) {
    // Characters and bytes differ on purpose. 127 of these with ".bin" are 131 characters but 258
    // bytes, past the 255 a name may have. 125 give 254 bytes, which fit, while adding ".part"
    // makes 259, which do not.
    std::string name;
    for (int i = 0; i < characters; ++i)
        name += "\xc3\xa9";
    return name;
}

TEST(ReceiveSafety, WhatAPeerCanDo) {
    StartServerOnce();
    const std::string p400 = Pattern(400, 3), p4106 = Pattern(4106, 4);
    const std::string a = Pattern(50000, 5), b = Pattern(50000, 6);
    const std::map<std::string, std::string> none;
    const std::string rc = "echo planted >>~/.owned\n";
    const std::vector<Scenario> scenarios = {
        {"dot-file names get underscores",
         [&](Scene& s) {
             DeliverTo({Header(".bashrc", (int64_t)rc.size()) + rc});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             DeliverTo({Header("sub/..profile", 3) + "abc"});
         },
         kReceived,
         L"",
         {{"_bashrc", rc}, {"__profile", "abc"}},
         nullptr},
        {"a whole file replaces the one of its name",
         [](Scene& s) {
             Plant(s.Path("x.txt"), "an older and much longer content");
             DeliverTo({Header("x.txt", 3) + "new"});
         },
         kReceived,
         L"",
         {{"x.txt", "new"}},
         nullptr},
        {"short: the old file stays, the bytes are kept as .part",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             DeliverTo({Header("report.pdf", 1000) + p400});
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400}},
         nullptr},
        {"long: the old file stays, the announced bytes are kept as .part",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             DeliverTo({Header("report.pdf", 100) + p400});
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400.substr(0, 100)}},
         nullptr},
        {"reset: the old file stays",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             peer::Reset(Started("report.pdf", 1000, p400, 40));
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400}},
         nullptr},
        {"stopped: the old file stays",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             int fd = Started("report.pdf", 1000, p400, 40);
             CancelTransfers();
             EXPECT_TRUE(WaitForEnd(L"Canceled."));
             close(fd);
         },
         L"Canceled.",
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400}},
         nullptr},
        {"failed write: the old file stays",
         [&](Scene& s) {
             // Writes past a file size limit fail the way a full disk does;
             // the bytes received match the declared size all the same.
             Plant(s.Path("report.pdf"), "old report");
             FileSizeLimit limit(4096);
             ASSERT_TRUE(limit.ok());
             int fd = peer::Connect();
             bool sent = fd >= 0 && peer::SendAll(fd, Header("report.pdf", 4106) + p4106);
             bool ended = sent && WaitForEnd(kNotReceived);
             limit.Lift();
             peer::Close(fd);
             EXPECT_TRUE(ended);
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p4106.substr(0, 4096)}},
         nullptr},
        {"an older .part gives way to the newer one",
         [&](Scene& s) {
             Plant(s.Path("x.bin.part"), "ancient bytes, and more of them");
             DeliverTo({Header("x.bin", 1000) + p400});
         },
         kNotReceived,
         L"",
         {{"x.bin.part", p400}},
         nullptr},
        {"a hard link at the name: its other name keeps the old bytes",
         [](Scene& s) {
             Plant(s.outside.path() + "victim", "keep");
             ASSERT_EQ(link((s.outside.path() + "victim").c_str(), s.Path("x.txt").c_str()), 0);
             DeliverTo({Header("x.txt", 3) + "new"});
         },
         kReceived,
         L"",
         {{"x.txt", "new"}},
         [](Scene& s) { EXPECT_EQ(ReadFile(s.outside.path() + "victim"), "keep"); }},
        {"a symbolic link or a FIFO at the name is replaced, never written through",
         [](Scene& s) {
             Plant(s.outside.path() + "victim", "keep");
             ASSERT_EQ(symlink((s.outside.path() + "victim").c_str(), s.Path("link.txt").c_str()),
                       0);
             ASSERT_EQ(mkfifo(s.Path("fifo.txt").c_str(), 0644), 0);
             DeliverTo({Header("link.txt", 3) + "new"});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             DeliverTo({Header("fifo.txt", 3) + "new"});
         },
         kReceived,
         L"",
         {{"link.txt", "new"}, {"fifo.txt", "new"}},
         [](Scene& s) {
             EXPECT_EQ(ReadFile(s.outside.path() + "victim"), "keep");
             for (const char* name : {"link.txt", "fifo.txt"}) {
                 struct stat st;
                 ASSERT_EQ(lstat(s.Path(name).c_str(), &st), 0);
                 EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
             }
         }},
        {"a directory at the name is refused at the header",
         [](Scene& s) {
             ASSERT_EQ(mkdir(s.Path("sub.d").c_str(), 0755), 0);
             DeliverTo({Header("sub.d", 3) + "abc"});
         },
         kNotReceived,
         kCannotOpen,
         {{"sub.d", ""}},
         [](Scene& s) { EXPECT_TRUE(Entries(s.Path("sub.d")).empty()); }},
        {"a directory at the .part name: a whole file still takes its name",
         [](Scene& s) {
             ASSERT_EQ(mkdir(s.Path("x.bin.part").c_str(), 0755), 0);
             DeliverTo({Header("x.bin", 3) + "abc"});
         },
         kReceived,
         L"",
         {{"x.bin", "abc"}, {"x.bin.part", ""}},
         [](Scene& s) { EXPECT_TRUE(Entries(s.Path("x.bin.part")).empty()); }},
        {"a name too long for the storage is refused at the header",
         [](Scene&) {
             // Well inside the path's characters, but past the 255 bytes a
             // host name component holds.
             DeliverTo({Header(Accented(127) + ".bin", 3) + "abc"});
         },
         kNotReceived, kCannotOpen, none, nullptr},
        {"a name that fits, though not with .part, takes a whole file",
         [](Scene&) {
             // 254 bytes: the name fits, the name with .part would not.
             DeliverTo({Header(Accented(125) + ".bin", 3) + "abc"});
         },
         kReceived,
         L"",
         {{Accented(125) + ".bin", "abc"}},
         nullptr},
        {"a store path without its final backslash",
         [](Scene& s) {
             std::wstring device = s.store.device();
             device.pop_back();
             fakewin::SetText(IDC_STORE_PATH, device);
             DeliverTo({Header("x.txt", 3) + "abc"});
         },
         kReceived,
         L"",
         {{"x.txt", "abc"}},
         nullptr},
        {"no store path: the download folder, shown in the field",
         [](Scene& s) {
             // Started from a folder of the user's, the program must not
             // store there.
             char cwd[4096];
             ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
             ASSERT_EQ(chdir(s.outside.path().c_str()), 0);
             const std::string dirs = std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
             WriteFile(dirs, "# written by a test\nXDG_DOWNLOAD_DIR=\"$HOME/Incoming files\"\n");
             fakewin::SetText(IDC_STORE_PATH, L"");
             DeliverTo({Header(".bashrc", 5) + "fresh"});
             bool ended = WaitForEnd(kReceived);
             unlink(dirs.c_str());
             ASSERT_EQ(chdir(cwd), 0);
             ASSERT_TRUE(ended);
         },
         kReceived, L"", none,
         [](Scene& s) {
             const std::string downloads = std::string(getenv("HOME")) + "/Incoming files/";
             EXPECT_EQ(ReadFile(downloads + "_bashrc"), "fresh");
             EXPECT_EQ(fakewin::Text(IDC_STORE_PATH), DevicePath(downloads));
             EXPECT_TRUE(Entries(s.outside.path()).empty());
             unlink((downloads + "_bashrc").c_str());
         }},
        {"a store folder that is gone is told as missing",
         [](Scene& s) {
             fakewin::SetText(IDC_STORE_PATH, s.store.device() + L"gone\\");
             DeliverTo({Header("x.txt", 3) + "abc"});
         },
         kNotReceived, kCannotOpen + L"\nThe store folder is missing.", none, nullptr},
        {"a peer that sends nothing is let go",
         [](Scene&) {
             SetReceiveTimeoutOverride(200);
             int fd = peer::Connect();
             bool ended = WaitForEnd(kNotReceived);
             SetReceiveTimeoutOverride(0);
             EXPECT_TRUE(ended);
             peer::Close(fd);
         },
         kNotReceived, L"", none, nullptr},
        {"a peer that goes quiet during the data is let go",
         [&](Scene&) {
             SetReceiveTimeoutOverride(200);
             int fd = peer::Connect();
             EXPECT_TRUE(peer::SendAll(fd, Header("quiet.bin", 1000) + p400));
             bool ended = WaitForEnd(kNotReceived);
             SetReceiveTimeoutOverride(0);
             EXPECT_TRUE(ended);
             peer::Close(fd);
         },
         kNotReceived,
         L"",
         {{"quiet.bin.part", p400}},
         nullptr},
        {"two peers send one name at once: each file stays whole",
         [&](Scene&) {
             int first = Started("same.bin", 50000, a.substr(0, 25000), 50);
             int second = peer::Connect();
             ASSERT_TRUE(peer::SendAll(second, Header("same.bin", 50000) + b.substr(0, 25000)));
             ASSERT_TRUE(fakewin::WaitFor([] {
                 auto t = fakewin::StatusTexts();
                 return std::count(t.begin(), t.end(), L"Receiving") == 2;
             }));
             // The later one ends first; the earlier one, ending last, holds
             // the name.
             ASSERT_TRUE(peer::SendAll(second, b.substr(25000)));
             peer::Close(second);
             ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 1; }));
             EXPECT_EQ(fakewin::IdleCount(), 0);
             ASSERT_TRUE(peer::SendAll(first, a.substr(25000)));
             peer::Close(first);
             ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 1; }));
             auto t = fakewin::StatusTexts();
             EXPECT_EQ(std::count(t.begin(), t.end(), kReceived), 2);
         },
         L"2 files received.",
         L"",
         {{"same.bin", a}},
         nullptr},
        {"control and direction characters in names become underscores",
         [](Scene& s) {
             DeliverTo({Header("a\rb\tc\x1b[31mred\x7f.txt", 3) + "abc"});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             // U+202E would show "x<RLO>txt.exe" as "xexe.txt".
             DeliverTo({Header("x\xe2\x80\xaetxt.exe", 3) + "abc"});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             // 0x01, U+200E, U+200F, U+202A, U+2066, U+2069, 0x1F.
             DeliverTo({Header("\x01\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9"
                               "\x1f.bin",
                               3) +
                        "abc"});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             // Their neighbours stay: U+202F (a space) and U+206A.
             DeliverTo({Header("\xe2\x80\xaf\xe2\x81\xaa.txt", 3) + "abc"});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             // C1 controls (U+0080, U+0085, U+009B, which terminals read as
             // escapes, U+009F), U+061C, U+2028, U+2029, U+200B and U+FEFF.
             DeliverTo({Header("c\xc2\x80\xc2\x85\xc2\x9b"
                               "31m\xc2\x9f\xd8\x9c\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\x8b\xef\xbb\xbf"
                               ".txt",
                               3) +
                        "abc"});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             // Their neighbours stay: U+00A0, U+061B, U+2027, U+FEFE, and the
             // joiners U+200C and U+200D that scripts and emoji need.
             DeliverTo({Header("\xc2\xa0\xd8\x9b\xe2\x80\xa7\xef\xbb\xbe"
                               "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xac\xe2\x80\x8c.txt",
                               3) +
                        "abc"});
         },
         kReceived,
         L"",
         {{"a_b_c_[31mred_.txt", "abc"},
          {"x_txt.exe", "abc"},
          {"_______.bin", "abc"},
          {"\xe2\x80\xaf\xe2\x81\xaa.txt", "abc"},
          {"c___31m______.txt", "abc"},
          {"\xc2\xa0\xd8\x9b\xe2\x80\xa7\xef\xbb\xbe"
           "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xac\xe2\x80\x8c.txt",
           "abc"}},
         nullptr},
        {"a link to a directory at the name is replaced; the directory stays as it was",
         [](Scene& s) {
             ASSERT_EQ(mkdir((s.outside.path() + "dir").c_str(), 0755), 0);
             Plant(s.outside.path() + "dir/keep", "keep");
             ASSERT_EQ(symlink((s.outside.path() + "dir").c_str(), s.Path("d.txt").c_str()), 0);
             DeliverTo({Header("d.txt", 3) + "new"});
         },
         kReceived,
         L"",
         {{"d.txt", "new"}},
         [](Scene& s) {
             struct stat st;
             ASSERT_EQ(lstat(s.Path("d.txt").c_str(), &st), 0);
             EXPECT_TRUE(S_ISREG(st.st_mode));
             EXPECT_EQ(Entries(s.outside.path() + "dir"), std::vector<std::string>{"keep"});
             EXPECT_EQ(ReadFile(s.outside.path() + "dir/keep"), "keep");
         }},
        {"a write that fails for want of room says so",
         [&](Scene& s) {
             ChangeTestLimits([](TransferLimits& l) { l.reserveMostBytes = 0; });
             SetReportedFreeSpace(8000);
             Plant(s.Path("report.pdf"), "old report");
             FileSizeLimit limit(4096);
             ASSERT_TRUE(limit.ok());
             int fd = peer::Connect();
             bool sent = fd >= 0 && peer::SendAll(fd, Header("report.pdf", 4106) + p4106);
             bool ended = sent && WaitForEnd(kNotReceived);
             limit.Lift();
             SetReportedFreeSpace(-1);
             ResetTestLimits();
             peer::Close(fd);
             EXPECT_TRUE(ended);
         },
         kNotReceived,
         L"Cannot open file\nNot enough free space in the store folder for 4.0 KiB.",
         {{"report.pdf", "old report"}, {"report.pdf.part", p4106.substr(0, 4096)}},
         nullptr},
        {"the store folder renamed during a receive still gets the file",
         [](Scene& s) {
             int fd = Started("moved.bin", 6, "abc", 50);
             const std::string moved =
                 s.store.path().substr(0, s.store.path().size() - 1) + "-moved";
             ASSERT_EQ(rename(s.store.path().c_str(), moved.c_str()), 0);
             ASSERT_TRUE(peer::SendAll(fd, "def"));
             peer::Close(fd);
             bool ended = WaitForEnd(kReceived);
             EXPECT_EQ(ReadFile(moved + "/moved.bin"), "abcdef");
             ASSERT_EQ(rename(moved.c_str(), s.store.path().c_str()), 0);
             EXPECT_TRUE(ended);
         },
         kReceived,
         L"",
         {{"moved.bin", "abcdef"}},
         nullptr},
        {"many bad names at once leave one box and one waiting thread",
         [](Scene& s) {
             const int peers = 40;
             const int before = ThreadCount();
             fakewin::HoldBoxes(true);
             std::vector<int> fds;
             for (int i = 0; i < peers; ++i) {
                 int fd = peer::Connect();
                 EXPECT_TRUE(fd >= 0 && peer::SendAll(fd, "File-size:3\n\nabc"));
                 fds.push_back(fd);
             }
             bool allEnded = fakewin::WaitFor([] {
                 auto t = fakewin::StatusTexts();
                 return std::count(t.begin(), t.end(), kNotReceived) == peers &&
                        RunningTransferCount() == 0 && fakewin::IdleCount() >= 1;
             });
             bool fewThreads = fakewin::WaitFor([&] { return ThreadCount() <= before + 1; });
             int open = fakewin::OpenBoxCount();
             fakewin::HoldBoxes(false);
             for (int fd : fds)
                 peer::Close(fd);
             EXPECT_TRUE(allEnded);
             EXPECT_TRUE(fewThreads) << ThreadCount() - before << " threads more";
             EXPECT_EQ(open, 1);
             EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::OpenBoxCount() == 0; }));
             // Once they are over, a single one reads as ever.
             Again(s);
             DeliverTo({"File-size:3\n\nabc"});
         },
         kNotReceived, kCannotOpen, none, nullptr},
        // Last: on failure the server would be gone for the cases after it.
        {"accept failures that pass leave the server running",
         [](Scene& s) {
             const int passing[] = {ENOMEM, ENOBUFS, EPROTO,    ENETDOWN,    EHOSTUNREACH,
                                    EPERM,  ENONET,  EHOSTDOWN, ENOPROTOOPT, ENETUNREACH};
             for (int error : passing) {
                 SCOPED_TRACE(error);
                 FailNextAccepts(error, 2);
                 const std::string name = "after-" + std::to_string(error);
                 DeliverTo({Header(name, 2) + "ok"});
                 ASSERT_TRUE(fakewin::WaitFor([&] { return ReadFile(s.Path(name)) == "ok"; }));
                 ASSERT_TRUE(fakewin::WaitFor([] { return PendingAcceptFailures() == 0; }));
             }
             // The last worker has ended before the window is looked at anew.
             ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
             Again(s);
             DeliverTo({Header("last", 2) + "ok"});
         },
         kReceived,
         L"",
         {{"after-1", "ok"},
          {"after-12", "ok"},
          {"after-71", "ok"},
          {"after-100", "ok"},
          {"after-113", "ok"},
          {"after-64", "ok"},
          {"after-112", "ok"},
          {"after-92", "ok"},
          {"after-101", "ok"},
          {"after-105", "ok"},
          {"last", "ok"}},
         [](Scene&) { EXPECT_FALSE(SawStatus(L"Cannot start server")); }},
    };
    for (const Scenario& c : scenarios) {
        SCOPED_TRACE(c.what);
        Scene scene;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, scene.store.device());
        c.act(scene);
        if (!WaitForEnd(c.status, c.box)) {
            ADD_FAILURE() << "no end with the expected status and box";
            fakewin::HoldBoxes(false);
            continue;
        }
        EXPECT_EQ(fakewin::StatusTexts().back(), c.status);
        EXPECT_EQ(fakewin::Boxes(),
                  c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box});
        std::map<std::string, std::string> found;
        for (const std::string& name : Entries(scene.store.path())) {
            // Only regular files are read: a FIFO left there would block.
            struct stat st;
            bool regular = lstat(scene.Path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
            found[name] = regular ? ReadFile(scene.Path(name)) : "";
        }
        EXPECT_TRUE(found == c.after) << found.size() << " entries";
        for (const auto& [name, bytes] : found)
            if (c.after.count(name) == 0 || c.after.at(name) != bytes)
                ADD_FAILURE() << "unexpected " << name << ": " << bytes.size() << " bytes";
        if (c.check)
            c.check(scene);
        EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::Enabled(IDC_SEND); }));
    }
}

// Where neither the name nor NAME.part can be taken at the end (a
// read-only store behaves so), the bytes stay in the hidden file, the user is
// told where, and the next start brings them to light.
// Ended by its sender, the receive says where the bytes are; ended by Stop,
// it shows no box over "Canceled.". Either way they stay there.
TEST_F(Receive, BytesThatCannotTakeANameStayWhereTheUserIsToldTheyAre) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "ended by Stop" : "ended by the sender");
        TempDir dir;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, dir.device());
        int fd = peer::Connect();
        ASSERT_TRUE(peer::SendAll(fd, Header("x.bin", 6) + "abc"));
        ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(dir.path(), "abc"); }));
        for (const char* name : {"x.bin", "x.bin.part"}) {
            ASSERT_EQ(mkdir((dir.path() + name).c_str(), 0755), 0);
            WriteFile(dir.path() + name + "/inside", "taken");
        }
        std::string hidden;
        for (const std::string& name : Entries(dir.path()))
            if (name[0] == '.')
                hidden = name;
        EXPECT_EQ(hidden.rfind(".zaprel-", 0), 0u);
        const std::wstring box = L"Cannot open file\nThe file could not be put under its name; "
                                 L"what arrived is in " +
                                 DevicePath(dir.path() + hidden) + L".";
        if (stop) {
            CancelTransfers();
            ASSERT_TRUE(WaitForEnd(L"Canceled."));
            ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
            // A receive refused after it has a box of its own: a box of the
            // stopped one would have come before it.
            Deliver({Header("x.bin", 3) + "abc"});
            ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
            EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{kCannotOpen});
            EXPECT_EQ(ReadFile(dir.path() + hidden), "abc");
        } else {
            ASSERT_TRUE(peer::SendAll(fd, "def"));
            peer::Close(fd);
            fd = -1;
            ASSERT_TRUE(WaitForEnd(kNotReceived, box));
            EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{box});
            EXPECT_EQ(ReadFile(dir.path() + hidden), "abcdef");
        }
        if (fd >= 0)
            peer::Close(fd);

        // Once the names are free again, a start puts the bytes under NAME.part.
        for (const char* name : {"x.bin", "x.bin.part"}) {
            unlink((dir.path() + name + "/inside").c_str());
            ASSERT_EQ(rmdir((dir.path() + name).c_str()), 0);
        }
        EXPECT_EQ(RecoverUnfinishedReceives(), 1);
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"x.bin.part"});
        EXPECT_EQ(ReadFile(dir.path() + "x.bin.part"), stop ? "abc" : "abcdef");
    }
}

// A peer that hands the bytes over a few at a time cannot hold the worker:
// the header has its deadline, the data its floor rate over any window, met
// on time even while no byte comes.
TEST_F(Receive, TricklingPeersAreLetGo) {
    struct Case {
        const char* what;
        std::string start;
        std::function<void(TransferLimits&)> limits;
        std::string piece; // sent every everyMs until the receiver lets go
        int everyMs;
        std::vector<std::string> after; // the store's entries
    } cases[] = {
        {"a header that never completes",
         "Filename:slow",
         [](TransferLimits& l) { l.headerMs = 400; },
         "n",
         20,
         {}},
        {"data under the floor rate",
         Header("slow.bin", 100000) + "abc",
         [](TransferLimits& l) { l.floorWindowMs = 300; },
         "n",
         20,
         {"slow.bin.part"}},
        // Counted in fixed windows, each send would find 1026 bytes in its
        // window; some windows of that length hold only 684.
        {"342 bytes every 29 s of a minute",
         Header("slower.bin", 100000) + "abc",
         [](TransferLimits& l) { l.floorWindowMs = 600; },
         std::string(342, 'n'),
         290,
         {"slower.bin.part"}},
        // Long before the 30 s of silence that end a receive.
        {"a few bytes, then nothing",
         Header("quiet.bin", 100000) + "abc",
         [](TransferLimits& l) { l.floorWindowMs = 300; },
         "",
         0,
         {"quiet.bin.part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, dir.device());
        ChangeTestLimits(c.limits);
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendAll(fd, c.start));
        // Far within the idle limit, until the receiver lets go (or 20 s
        // pass).
        std::atomic<bool> done{false};
        std::thread trickle([&] {
            for (int i = 0; i < 1000 && !done && !c.piece.empty() && peer::SendAll(fd, c.piece);
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.everyMs));
        });
        bool ended = WaitForEnd(kNotReceived);
        done = true;
        trickle.join();
        ResetTestLimits();
        peer::Close(fd);
        ASSERT_TRUE(ended);
        EXPECT_EQ(Entries(dir.path()), c.after);
        if (!c.after.empty()) {
            EXPECT_EQ(ReadFile(dir.path() + c.after[0]).substr(0, 3), "abc");
        }
    }
}

// What a crash or a kill leaves in the store: hidden files of receives that
// no process holds any more.
// A file's length, and the room it occupies on its storage.
int64_t Length(const std::string& path) {
    // A missing file gives -1, which no comparison with an expected length mistakes for an empty
    // file.
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int64_t)st.st_size : -1;
}
int64_t Occupied(const std::string& path) {
    struct stat st;
    // st_blocks counts units of 512 bytes on Linux, whatever block size the file system uses.
    // Space set aside but never written is included, which the length alone would not show.
    return stat(path.c_str(), &st) == 0 ? (int64_t)st.st_blocks * 512 : -1;
}

// A larger receive sets aside room for all it expects; what does not arrive
// takes none once the receive ends, or once a start brings a receive cut
// off by a crash to light.
TEST_F(Receive, RoomForWhatDidNotArriveIsGivenBack) {
    const int64_t expected = 64 << 20, arrived = 700 << 10, slack = 1 << 20;
    Deliver({Header("cut.bin", expected) + Pattern((size_t)arrived, 7)});
    ASSERT_TRUE(WaitForEnd(kNotReceived));
    EXPECT_EQ(Length(store.path() + "cut.bin.part"), arrived);
    EXPECT_LT(Occupied(store.path() + "cut.bin.part"), arrived + slack);

    HDIRECTORY dir = OpenDirectoryW(store.device().c_str());
    ASSERT_NE(dir, nullptr);
    WCHAR hidden[300];
    FILE* crashed = CreateHiddenFileAtW(dir, L"crashed.bin", hidden, 300);
    ASSERT_NE(crashed, nullptr);
    const bool reserved = ReserveFileSpace(crashed, 0, expected);
    const std::string bytes = Pattern((size_t)arrived, 8);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), crashed), bytes.size());
    std::fclose(crashed);
    CloseDirectory(dir);
    const std::string name(hidden, hidden + std::wcslen(hidden)); // ASCII
    if (reserved) {
        EXPECT_GE(Occupied(store.path() + name), expected);
    }
    EXPECT_EQ(RecoverUnfinishedReceives(), 1);
    EXPECT_EQ(ReadFile(store.path() + "crashed.bin.part"), bytes);
    EXPECT_LT(Occupied(store.path() + "crashed.bin.part"), arrived + slack);
}

// Four files are due for recovery: the two with free names, the one without a name and the one
// whose name is taken. The configuration file, the one with too few fields, the plain hidden file
// and the receive still running must stay.
TEST_F(Receive, AStartBringsCutOffReceivesToLight) {
    const std::string d = store.path();
    WriteFile(d + ".zaprel-4d2-0-0badf00d-photo.jpg", "photo bytes");
    WriteFile(d + ".zaprel-4d2-1-0badf00d", "no name known");
    // Its name is taken: the bytes go beside it, nothing is replaced.
    WriteFile(d + ".zaprel-4d2-2-0badf00d-notes.txt", "newer notes");
    WriteFile(d + "notes.txt.part", "older notes");
    // Not this program's, or not a receive's: left alone.
    WriteFile(d + ".zaprel-config", "someone's");
    WriteFile(d + ".zaprel-4d2-3", "short name");
    WriteFile(d + ".hidden", "mine");
    // A name planted by hand goes through the receive's name rules.
    WriteFile(d + ".zaprel-4d2-4-0badf00d-a\x1b"
                  "b",
              "escaped");
    // A receive that is still running keeps its file.
    HDIRECTORY dir = OpenDirectoryW(store.device().c_str());
    ASSERT_NE(dir, nullptr);
    WCHAR live[300];
    // The stream is kept open across the recovery, since an open file is what marks this receive
    // as running.
    FILE* running = CreateHiddenFileAtW(dir, L"live.bin", live, 300);
    ASSERT_NE(running, nullptr);

    EXPECT_EQ(RecoverUnfinishedReceives(), 4);
    std::fclose(running);
    CloseDirectory(dir);

    std::vector<std::string> recovered, names = Entries(d);
    for (const std::string& name : names)
        if (name.rfind("recovered-", 0) == 0)
            recovered.push_back(name);
    ASSERT_EQ(recovered.size(), 2u);
    for (const std::string& name : recovered) {
        // recovered-YYYYMMDD-HHMMSS.part, a count before ".part" for a second one
        // of the same second.
        EXPECT_EQ(name.find_first_not_of("0123456789", 10), 18u) << name;
        // "recovered-" has 10 characters, so the 8 digits of the date end at index 18, the dash
        // there is skipped, and the 6 digits of the time run from 19 to 25. What follows may be a
        // count or ".part" directly.
        EXPECT_EQ(name.find_first_not_of("0123456789", 19), 25u) << name;
        EXPECT_EQ(name.substr(name.size() - 5), ".part");
        const std::string bytes = ReadFile(d + name);
        // The order in which the two files are met is not fixed, so either content is accepted
        // under either name.
        EXPECT_TRUE(bytes == "no name known" || bytes == "newer notes") << bytes;
    }
    EXPECT_EQ(ReadFile(d + "photo.jpg.part"), "photo bytes");
    EXPECT_EQ(ReadFile(d + "notes.txt.part"), "older notes");
    EXPECT_EQ(ReadFile(d + "a_b.part"), "escaped");
    EXPECT_EQ(ReadFile(d + ".zaprel-config"), "someone's");
    EXPECT_EQ(ReadFile(d + ".zaprel-4d2-3"), "short name");
    EXPECT_EQ(ReadFile(d + ".hidden"), "mine");
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind(".zaprel-", 0) == 0; }),
              3); // the two that are not a receive's, and the running one
}

// The hidden file of the one receive under way in dir.
std::string HiddenFile(const std::string& dir) {
    for (const std::string& name : Entries(dir))
        if (name.rfind(".zaprel-", 0) == 0)
            return dir + name;
    return "";
}

// An announced file must leave free 1 % of the store's file system, or
// 256 MiB where that is less; one that just fits is taken.
TEST_F(Receive, AnnouncedFilesLeaveTheReserveFree) {
    const int64_t small = 1LL << 30, large = 1LL << 40;
    const int64_t smallReserve = small / 100, largeReserve = 256LL << 20;
    struct Case {
        const char* what;
        int64_t disk, free, size;
        std::wstring refusal; // the box's second line; empty: taken
    } cases[] = {
        {"a small disk keeps 1 %", small, 100 << 20, (100 << 20) - smallReserve, L""},
        {"a byte more", small, 100 << 20, (100 << 20) - smallReserve + 1,
         L"Not enough free space in the store folder for 89.8 MiB."},
        {"a large disk keeps 256 MiB", large, 1LL << 30, (1LL << 30) - largeReserve, L""},
        {"a byte more", large, 1LL << 30, (1LL << 30) - largeReserve + 1,
         L"Not enough free space in the store folder for 768.0 MiB."},
        {"less free than the reserve", large, 200 << 20, 1,
         L"Not enough free space in the store folder for 1 byte."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, dir.device());
        SetReportedDiskSize(c.disk);
        SetReportedFreeSpace(c.free);
        Deliver({Header("f.bin", c.size) + "a"});
        const bool ended = c.refusal.empty()
                               ? WaitForEnd(kNotReceived)
                               : WaitForEnd(kNotReceived, kCannotOpen + L"\n" + c.refusal);
        SetReportedDiskSize(-1);
        SetReportedFreeSpace(-1);
        ASSERT_TRUE(ended);
        if (c.refusal.empty()) {
            EXPECT_TRUE(fakewin::Boxes().empty());
            EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"f.bin.part"});
        } else {
            EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{});
        }
    }
}

// Room promised to a running receive counts against every new
// announcement until that receive ends: overlapping receives cannot promise
// the same room twice.
TEST_F(Receive, RoomPromisedToARunningReceiveIsNotPromisedAgain) {
    const int64_t GiB = 1LL << 30;
    SetReportedDiskSize(1LL << 40);
    SetReportedFreeSpace((256LL << 20) + 10 * GiB);
    const std::wstring refused =
        kCannotOpen + L"\nNot enough free space in the store folder for 6.0 GiB.";
    int first = peer::Connect();
    ASSERT_TRUE(peer::SendAll(first, Header("first.bin", 6 * GiB) + "abc"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "abc"); }));

    Deliver({Header("second.bin", 6 * GiB) + "abc"});
    EXPECT_TRUE(fakewin::WaitFor([&] {
        auto boxes = fakewin::Boxes();
        return SawStatus(kNotReceived) &&
               std::find(boxes.begin(), boxes.end(), refused) != boxes.end();
    }));
    // What is left beside the first is still there to promise.
    Deliver({Header("third.bin", 3 * GiB) + "abc"});
    EXPECT_TRUE(fakewin::WaitFor([&] { return FileExists(store.path() + "third.bin.part"); }));
    EXPECT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 1; }));

    // Once the first has ended, its room is free again.
    peer::Close(first);
    ASSERT_TRUE(fakewin::WaitFor([&] { return FileExists(store.path() + "first.bin.part"); }));
    ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());
    Deliver({Header("second.bin", 6 * GiB) + "abc"});
    const bool ended = WaitForEnd(kNotReceived);
    SetReportedDiskSize(-1);
    SetReportedFreeSpace(-1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(fakewin::Boxes().empty());
    EXPECT_EQ(Entries(store.path()),
              (std::vector<std::string>{"first.bin.part", "second.bin.part", "third.bin.part"}));
}

// A file far smaller than the room a running receive has just read is
// promised from that figure, without reading the free space again; a larger
// one reads it. A figure serves only while a receive that promised from it
// runs, and for a second at most.
TEST_F(Receive, SmallFilesArePromisedFromTheFigureOfARunningReceive) {
    const int64_t GiB = 1LL << 30, MiB = 1 << 20;
    SetReportedDiskSize(1LL << 40);
    SetReportedFreeSpace(256 * MiB + 16 * GiB);
    int big = peer::Connect();
    ASSERT_TRUE(peer::SendAll(big, Header("big.bin", 64 * MiB) + "abc"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "abc"); }));
    int readings = SpaceReadings();
    Deliver({Header("small.txt", 3) + "abc"});
    EXPECT_TRUE(fakewin::WaitFor([&] { return FileExists(store.path() + "small.txt"); }));
    EXPECT_EQ(SpaceReadings(), readings);

    // Not far below what is left of that figure: read anew, and the new
    // figure goes with the receive that read it, the big one running on.
    Deliver({Header("large.bin", 1000 * MiB) + "abc"});
    EXPECT_TRUE(fakewin::WaitFor([&] { return FileExists(store.path() + "large.bin.part"); }));
    EXPECT_GT(SpaceReadings(), readings);
    readings = SpaceReadings();
    Deliver({Header("small.txt", 3) + "abc"});
    EXPECT_TRUE(fakewin::WaitFor([&] { return SpaceReadings() > readings; }));

    // A figure read a second ago is read again.
    readings = SpaceReadings();
    EXPECT_TRUE(fakewin::WaitFor([&] {
        Deliver({Header("again.txt", 3) + "abc"});
        return SpaceReadings() > readings;
    }));
    peer::Close(big);
    SetReportedDiskSize(-1);
    SetReportedFreeSpace(-1);
}

// A larger receive takes its room a step at a time ahead of what has
// arrived, so that a peer that announces much and sends little holds
// little; when the disk fills meanwhile and the next step does not fit above
// the reserve, the receive ends as out of room before a byte lands past it.
TEST_F(Receive, RoomIsTakenAStepAheadOfTheBytes) {
    const int64_t step = 1 << 20, size = 1LL << 30, sent = 700 << 10;
    ChangeTestLimits([&](TransferLimits& l) { l.roomStepBytes = step; });
    const int calls = RoomSetAsideCalls();
    const std::string data = Pattern(4 << 20, 31);
    int fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, Header("big.bin", size) + data.substr(0, (size_t)sent)));
    ASSERT_TRUE(fakewin::WaitFor(
        [&] { return HasUnfinished(store.path(), data.substr(0, (size_t)sent)); }));
    const std::string hidden = HiddenFile(store.path());
    // Where the storage sets room aside, a step of it stands ahead of the
    // bytes, never the whole announcement.
    if (RoomSetAsideCalls() > calls) {
        EXPECT_GE(Occupied(hidden), sent + step / 2);
        EXPECT_LE(Occupied(hidden), sent + step + TRANSFER_CHUNK);
    }

    SetReportedDiskSize(size);
    SetReportedFreeSpace(size / 100 + (100 << 10));
    peer::SendAll(fd, data.substr((size_t)sent));
    const bool ended = WaitForEnd(
        kNotReceived, kCannotOpen + L"\nNot enough free space in the store folder for 1.0 GiB.");
    SetReportedDiskSize(-1);
    SetReportedFreeSpace(-1);
    ResetTestLimits();
    peer::Close(fd);
    ASSERT_TRUE(ended);
    const std::string part = ReadFile(store.path() + "big.bin.part");
    EXPECT_GE((int64_t)part.size(), sent);
    EXPECT_LE((int64_t)part.size(), sent + step + TRANSFER_CHUNK);
    EXPECT_TRUE(part == data.substr(0, part.size()));
    EXPECT_LE(Occupied(store.path() + "big.bin.part"), (int64_t)part.size() + (64 << 10));
}

// Room set aside only in part before the disk ran out is given back with
// the rest: the receive ends as out of room, its bytes occupying what they
// need.
TEST_F(Receive, RoomSetAsideInPartIsGivenBack) {
    const int calls = RoomSetAsideCalls();
    FailNextRoomSetAside(ENOSPC, 8 << 20);
    Deliver({Header("part.bin", 64 << 20) + Pattern(600 << 10, 32)});
    const bool ended = WaitForEnd(
        kNotReceived, kCannotOpen + L"\nNot enough free space in the store folder for 64.0 MiB.");
    const bool setAside = RoomSetAsideCalls() > calls;
    FailNextRoomSetAside(0, 0);
    ASSERT_TRUE(ended);
    if (!setAside)
        GTEST_SKIP() << "the store's room is memory: nothing is set aside there";
    const std::string part = store.path() + "part.bin.part";
    EXPECT_EQ(ReadFile(part), Pattern(600 << 10, 32).substr(0, (size_t)Length(part)));
    EXPECT_LT(Occupied(part), Length(part) + (64 << 10));
}

// What each flush found, in order: a file's length and whether the
// received name was there yet, or a directory.
struct Flushed {
    bool directory;
    int64_t length;
    bool named;
    bool operator==(const Flushed&) const = default;
};
std::mutex s_flushedLock;
std::vector<Flushed> s_flushed;
std::string s_flushedName;

void NoteFlush(int fd, bool directory) {
    struct stat st;
    const int64_t length = !directory && fstat(fd, &st) == 0 ? (int64_t)st.st_size : 0;
    std::lock_guard<std::mutex> hold(s_flushedLock);
    s_flushed.push_back({directory, length, FileExists(s_flushedName)});
}

// A whole file is on its storage before it takes its name, and its name
// before the sender hears the close; the bytes of a larger file are written
// back while they arrive. A file that is not whole is not flushed.
TEST_F(Receive, AWholeFileIsOnItsStorageBeforeItTakesItsName) {
    struct Case {
        const char* what;
        int64_t size, sent;
        std::vector<Flushed> flushes;
        int writebacks; // at least
    } cases[] = {
        {"a small file", 700, 700, {{false, 700, false}, {true, 0, true}}, 0},
        {"a larger one", 20 << 20, 20 << 20, {{false, 20 << 20, false}, {true, 0, true}}, 2},
        {"one that is short", 1000, 700, {}, 0},
    };
    SetStorageFlushObserver(NoteFlush);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
        {
            std::lock_guard<std::mutex> hold(s_flushedLock);
            s_flushed.clear();
            s_flushedName = store.path() + "flushed.bin";
        }
        unlink(s_flushedName.c_str());
        const int writebacks = WritebacksStarted();
        const Heard heard =
            DeliverAndHear({Header("flushed.bin", c.size) + Pattern((size_t)c.sent, 33)});
        EXPECT_TRUE(WaitForEnd(c.size == c.sent ? kReceived : kNotReceived));
        EXPECT_EQ(heard, c.size == c.sent ? Heard::Close : Heard::Reset);
        std::lock_guard<std::mutex> hold(s_flushedLock);
        EXPECT_TRUE(s_flushed == c.flushes) << s_flushed.size() << " flushes";
        EXPECT_GE(WritebacksStarted() - writebacks, c.writebacks);
    }
    SetStorageFlushObserver(nullptr);
}

} // namespace
