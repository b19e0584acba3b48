// SPDX-License-Identifier: MIT
// The receive worker with the system copying the file bytes (splice through
// a pipe) and with its plain read and write loop: the same files, chunks,
// counts and verdicts either way.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>

#include "platform/net/winsock.h"
#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/worker_support.h"
#include "transfer/chunks.h"

namespace {

const std::wstring kReceived = L"File received.";
const std::wstring kNotReceived = L"File not received.";
constexpr int64_t kChunk = 20480;

// Whether a hidden file in dir, where a receive keeps its bytes until it
// ends, holds content.
bool HiddenFileHolds(const std::string& dir, const std::string& content) {
    bool found = false;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 &&
                std::strcmp(e->d_name, "..") != 0)
                found = found || ReadFile(dir + e->d_name) == content;
        closedir(d);
    }
    return found;
}

// The parameter: true when the system's copies are switched off.
class Copies : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        StartServerOnce();
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
        SetKernelCopyUnavailable(GetParam());
    }
    void TearDown() override { SetKernelCopyUnavailable(false); }
    // A fresh window for the next receive, into the same store directory.
    void Again() {
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
    }

    TempDir store;
};

TEST_P(Copies, ReceiveStoresEveryByteInChunksOfAtMostOneBuffer) {
    // At 100 buffers and a little more, a chunk of at most one buffer moves
    // the bar by at most 1.
    const int64_t size = 100 * kChunk + 5;
    const std::string data = Pattern((size_t)size, 21);
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(
        peer::SendPieces(fd, {Header("many.bin", size) + data.substr(0, 1000), data.substr(1000)}));
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kReceived));
    EXPECT_TRUE(ReadFile(store.path() + "many.bin") == data);

    std::vector<int> positions = fakewin::Positions();
    // The worker's start at 0, then steps of a percent at most (the data
    // that came with the header left the bar at 0).
    ASSERT_GE(positions.size(), 101u);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions.back(), 100);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LE(positions[i] - positions[i - 1], 1) << "a chunk of more than one buffer";
}

// Short receives write within the worker's calls; long ones through a thread
// of their own.
struct Length {
    const char* what;
    size_t bytes;
};
// Declared twice as long: through the chunk buffer, through one pipe, and
// through a pipe drained by a thread of its own.
const Length kLengths[] = {{"small", 5 * kChunk},
                           {"short", RECEIVE_PIPE_FROM / 2 + 5 * kChunk},
                           {"long", SOCKETPIPE_THREAD_AFTER + (1 << 20) + 5 * kChunk}};

TEST_P(Copies, ReceiveWithAFailedWriteIsNotReceived) {
    // Writes past a file size limit fail as on a full disk, here in the
    // chunks after the header's read; every byte arrives, so only the failed
    // write tells.
    for (const Length& k : kLengths) {
        SCOPED_TRACE(k.what);
        Again();
        const size_t limit = k.bytes - 3 * kChunk + 100;
        FileSizeLimit sizeLimit(limit);
        ASSERT_TRUE(sizeLimit.ok());
        const std::string data = Pattern(k.bytes, 22);
        int fd = peer::Connect();
        bool sent = fd >= 0 && peer::SendAll(fd, Header("full.bin", (int64_t)k.bytes) + data);
        peer::Close(fd);
        bool ended = sent && WaitForEnd(kNotReceived);
        sizeLimit.Lift();
        ASSERT_TRUE(ended);
        EXPECT_FALSE(SawStatus(kReceived));
        EXPECT_TRUE(ReadFile(store.path() + "full.bin.part") == data.substr(0, limit));
        std::remove((store.path() + "full.bin.part").c_str());
    }
}

TEST_P(Copies, StopKeepsEveryByteTaken) {
    for (const Length& k : kLengths) {
        SCOPED_TRACE(k.what);
        Again();
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        const std::string data = Pattern(k.bytes, 23);
        std::thread sender(
            [&] { peer::SendAll(fd, Header("part.bin", 2 * (int64_t)k.bytes) + data); });
        ASSERT_TRUE(fakewin::WaitFor([&] { return HiddenFileHolds(store.path(), data); }));
        sender.join();
        // The worker waits for more in the call of its kind of copy: a
        // receive with a ring of pipes in its splice, any other in a read.
        const bool ring = !GetParam() && k.bytes > SOCKETPIPE_THREAD_AFTER;
        ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(ring ? SYS_splice : SYS_recvfrom));
        CancelTransfers();
        ASSERT_TRUE(WaitForEnd(L"Canceled."));
        EXPECT_TRUE(ReadFile(store.path() + "part.bin.part") == data);
        std::remove((store.path() + "part.bin.part").c_str());
        peer::Close(fd);
    }
}

int OpenDescriptorCount() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            count += e->d_name[0] != '.';
        closedir(d);
    }
    return count;
}

TEST_P(Copies, EveryEndReleasesSocketPipeAndFile) {
    // Each way a receive can end, then the same descriptors as before: no
    // socket, pipe or file is left behind.
    const int before = OpenDescriptorCount();
    const std::string data = Pattern(3 * kChunk, 24);
    int fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, Header("whole.bin", 3 * kChunk) + data));
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kReceived));

    Again();
    const std::string longData = Pattern(SOCKETPIPE_THREAD_AFTER + (1 << 20), 25);
    fd = peer::Connect();
    std::thread sender([&] {
        peer::SendAll(fd, Header("long.bin", (int64_t)longData.size()) + longData);
        peer::Close(fd);
    });
    ASSERT_TRUE(WaitForEnd(kReceived));
    sender.join();

    Again();
    fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, Header("reset.bin", 4 * kChunk) + data));
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::Position() == 75; }));
    peer::Reset(fd);
    ASSERT_TRUE(WaitForEnd(kNotReceived));

    Again();
    fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, Header("stop.bin", 4 * kChunk) + data));
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::Position() == 75; }));
    CancelTransfers();
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    peer::Close(fd);

    Again();
    SetReceiveTimeoutOverride(100);
    fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, Header("quiet.bin", 4 * kChunk) + data));
    bool quietEnded = WaitForEnd(kNotReceived);
    SetReceiveTimeoutOverride(0);
    ASSERT_TRUE(quietEnded);
    peer::Close(fd);

    Again();
    fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, "File-size:3\n\nabc"));
    ASSERT_TRUE(WaitForEnd(kNotReceived, L"Cannot open file"));
    peer::Close(fd);

    EXPECT_TRUE(fakewin::WaitFor([&] { return OpenDescriptorCount() == before; }))
        << OpenDescriptorCount() - before << " descriptors more";
    EXPECT_EQ(ReadFile(store.path() + "whole.bin"), data);
    EXPECT_TRUE(ReadFile(store.path() + "long.bin") == longData);
    for (const char* part : {"reset.bin.part", "stop.bin.part", "quiet.bin.part"})
        EXPECT_TRUE(ReadFile(store.path() + part) == data) << part;
}

// A peer that goes quiet holds its receive for 30 s of silence and no
// longer; each byte that arrives starts the count afresh. The receive clock
// stands in for the wall's, so the real limit is what is tested.
TEST_P(Copies, QuietPeerIsLetGoAfterThirtySecondsOfSilence) {
    const std::string data = Pattern(2000, 9);
    NetTestUseReceiveClock(true);
    int fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, Header("idle.bin", 3000) + data.substr(0, 1000)));
    ASSERT_TRUE(fakewin::WaitFor([&] {
        return HiddenFileHolds(store.path(), data.substr(0, 1000)) && NetTestReceivesWaiting() == 1;
    }));
    NetTestAdvanceReceiveClock(29999);
    EXPECT_EQ(NetTestReceivesWaiting(), 1) << "let go before 30 s of silence";

    ASSERT_TRUE(peer::SendAll(fd, data.substr(1000)));
    ASSERT_TRUE(fakewin::WaitFor(
        [&] { return HiddenFileHolds(store.path(), data) && NetTestReceivesWaiting() == 1; }));
    NetTestAdvanceReceiveClock(29999);
    EXPECT_EQ(NetTestReceivesWaiting(), 1) << "the silence was counted from before the last byte";
    NetTestAdvanceReceiveClock(1);
    bool ended = WaitForEnd(kNotReceived);
    NetTestUseReceiveClock(false);
    ASSERT_TRUE(ended) << "still held after 30 s of silence";
    EXPECT_EQ(ReadFile(store.path() + "idle.bin.part"), data);
    peer::Close(fd);
}

INSTANTIATE_TEST_SUITE_P(Workers, Copies, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PlainLoops" : "KernelCopies";
                         });

} // namespace
