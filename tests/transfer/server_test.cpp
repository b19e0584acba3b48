// SPDX-License-Identifier: MIT
// The receiving server: start-up, its failures, and accepting on.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/net/winsock.h"
#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/refused_accepts.h"
#include "tests/transfer/test_limits.h"
#include "tests/transfer/worker_support.h"
#include "transfer/server.h"

namespace {

// The box comes first; "Cannot start server" follows once it is dismissed.
void ExpectFailedStart(const std::wstring& box) {
    ASSERT_TRUE(fakewin::WaitFor([] { return SawStatus(L"Cannot start server"); }));
    std::vector<std::wstring> seen;
    for (const fakewin::Event& e : fakewin::Events())
        if (e.kind == fakewin::Event::Box || e.kind == fakewin::Event::Status)
            seen.push_back(e.text);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Server starting", box, L"Cannot start server"}));
    EXPECT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 0; }));
    EXPECT_TRUE(fakewin::WaitFor([] { return SocketLayerStartCount() == 0; }));
}

std::atomic<int> s_closes{0};
void CountClose() {
    s_closes++;
}

// These two run before any server of this process holds the port.
// While another program holds the port the server says so, with one box, and
// takes the port once it is free.
TEST(Server, PortHeldByAnotherProgramIsTakenOnceFree) {
    fakewin::Reset();
    // Nobody answers the box: it is still open when the port comes free.
    fakewin::HoldBoxes(true);
    ChangeTestLimits([](TransferLimits& l) { l.portRetryMs = 20; });
    auto other = std::make_unique<peer::Listener>();
    ASSERT_TRUE(other->ok());
    SetCloseSocketObserver(CountClose);
    ASSERT_NE(CreateThread(nullptr, 0, ServerThread, nullptr, 0, nullptr), nullptr);
    const std::wstring box = L"Error bind 10048\nPort 2904 is in use by another program.";
    ASSERT_TRUE(fakewin::WaitFor([&] {
        auto boxes = fakewin::Boxes();
        return SawStatus(L"Port 2904 is in use; trying again.") &&
               std::find(boxes.begin(), boxes.end(), box) != boxes.end();
    }));
    // Each try closes its socket: several tries, still the one box.
    ASSERT_TRUE(fakewin::WaitFor([] { return s_closes >= 5; }));
    SetCloseSocketObserver(nullptr);
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{box});
    EXPECT_FALSE(SawStatus(L"Cannot start server"));
    EXPECT_EQ(nearbytest::Announced().type, L"")
        << "a copy that does not listen is never announced";
    EXPECT_EQ(fakewin::OpenBoxCount(), 1);
    other.reset();
    ASSERT_TRUE(fakewin::WaitFor([] { return SawStatus(L"Server running"); }));
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{box});
    // The box about the taken port has gone with the state it told of.
    EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::OpenBoxCount() == 0; }));
    fakewin::HoldBoxes(false);
    EXPECT_TRUE(fakewin::WaitFor([] { return nearbytest::Announced().on; }))
        << "announced once it listens";
    int fd = peer::Connect();
    EXPECT_GE(fd, 0);
    peer::Close(fd);
}

TEST(Server, SocketLayerThatDoesNotStart) {
    fakewin::Reset();
    SetSocketLayerStartError(WSASYSNOTREADY);
    ASSERT_NE(CreateThread(nullptr, 0, ServerThread, nullptr, 0, nullptr), nullptr);
    ExpectFailedStart(L"WSAStart error 10091\n");
    SetSocketLayerStartError(0);
}

TEST(Server, StartsAndRuns) {
    fakewin::Reset();
    StartServerOnce();
    auto texts = fakewin::StatusTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], L"Server starting");
    EXPECT_EQ(texts[1], L"Server running");
    EXPECT_TRUE(fakewin::Boxes().empty());
    // Nearby computers find it from then on.
    nearbytest::Announcement announced = nearbytest::Announced();
    EXPECT_TRUE(announced.on);
    EXPECT_EQ(announced.type, L"_zaprel._tcp");
    EXPECT_EQ(announced.port, 2904);
    EXPECT_EQ(announced.text, L"version=1.1");
}

// A listening socket that breaks ends the server, and its announcement with it.
TEST(Server, EndingTakesTheAnnouncementBack) {
    fakewin::Reset();
    FailNextAccepts(EBADF, 1);
    ASSERT_NE(CreateThread(nullptr, 0, ServerThread, nullptr, 0, nullptr), nullptr);
    ASSERT_TRUE(fakewin::WaitFor([] { return SawStatus(L"Cannot start server"); }));
    EXPECT_TRUE(SawStatus(L"Server running"));
    EXPECT_EQ(nearbytest::Announced().type, L"_zaprel._tcp");
    EXPECT_FALSE(nearbytest::Announced().on);
}

TEST(Server, AcceptsOnAfterRunningOutOfDescriptors) {
    TempDir store;
    StartServerOnce();
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());

    // Use up every descriptor but one. The accept already waiting has
    // taken its descriptor; a first sender that holds its connection open
    // takes that one, so the next accept fails for want of a descriptor.
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    std::vector<int> spent;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        spent.push_back(fd);
    close(spent.back());
    spent.pop_back();
    int holder = peer::Connect();
    bool heldWorker = fakewin::WaitFor([] { return SawStatus(L"Receiving"); });
    close(spent.back());
    spent.pop_back();
    int sender = peer::Connect();
    bool sent = sender >= 0 && peer::SendAll(sender, Header("late.txt", 4) + "late");
    // Meanwhile the server keeps failing and pausing: no second worker.
    bool refused = fakewin::WaitFor([] { return AcceptsRefusedForWantOfDescriptors() >= 2; });
    size_t workers = 0;
    for (const std::wstring& t : fakewin::StatusTexts())
        workers += t == L"Receiving";
    for (int fd : spent)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    peer::Close(sender);

    ASSERT_TRUE(heldWorker);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(refused) << "the server did not run out of descriptors twice";
    EXPECT_EQ(workers, 1u);
    ASSERT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "late.txt") == "late"; }));
    EXPECT_TRUE(fakewin::WaitFor([] { return SawStatus(L"File received."); }));
    peer::Close(holder);
}

// A store's hidden receive files: one for each receive under way.
int HiddenFiles(const std::string& dir) {
    int count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            count += std::string(e->d_name).rfind(".zaprel-", 0) == 0;
        closedir(d);
    }
    return count;
}

int ClosedByServer(const std::vector<int>& fds) {
    return (int)std::count_if(fds.begin(), fds.end(), peer::ClosedByOtherEnd);
}

// Connections from 127.0.0.host that each start a receive and hold it.
void HoldFrom(int host, int count, std::vector<int>& held) {
    for (int i = 0; i < count; ++i) {
        int fd = peer::ConnectFrom(host);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendAll(fd, Header("held.bin", 1 << 20) + "0123456789"));
        held.push_back(fd);
    }
}

// At a descriptor limit of 488 the receives are given 96 descriptors (the
// rest is kept for the window, the pipes and the store directories): one
// address runs at most 6 receives and holds at most 72 descriptors, a socket
// for each connection and a file for each receive.
TEST(Server, OneAddressHoldsOnlyItsShareAndTheOthersAreServed) {
    SetReportedDescriptorLimit(488);
    ChangeTestLimits([](TransferLimits& l) { l.shareWaitMs = 300; });
    TempDir store;
    StartServerOnce();
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());

    // 6 receives and 60 connections waiting for them; the last 4 are
    // refused once its receives have stopped ending.
    std::vector<int> a;
    HoldFrom(1, 70, a);
    ASSERT_TRUE(fakewin::WaitFor([&] { return OpenSocketCount() - 1 + ClosedByServer(a) == 70; }))
        << OpenSocketCount() - 1 << " held, " << ClosedByServer(a) << " refused";
    EXPECT_EQ(ClosedByServer(a), 4);
    EXPECT_TRUE(fakewin::WaitFor([&] { return HiddenFiles(store.path()) == 6; }))
        << HiddenFiles(store.path()) << " receives";

    // Another address is served beside them.
    int b = peer::ConnectFrom(2);
    ASSERT_TRUE(peer::SendAll(b, Header("b.bin", 5) + "hello"));
    peer::Close(b);
    EXPECT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "b.bin") == "hello"; }));

    // It takes what is left but 1: the receives have no room for another.
    std::vector<int> bs;
    HoldFrom(2, 17, bs);
    ASSERT_TRUE(fakewin::WaitFor([&] { return OpenSocketCount() - 1 == 66 + 17; }));
    // A third address waits in the listen queue, untouched: not accepted,
    // not closed. It is served once room comes back.
    int c = peer::ConnectFrom(3);
    ASSERT_TRUE(peer::SendAll(c, Header("c.bin", 5) + "world"));
    EXPECT_FALSE(fakewin::WaitFor([] { return OpenSocketCount() - 1 > 66 + 17; }, 300));
    EXPECT_FALSE(peer::ClosedByOtherEnd(c));
    EXPECT_EQ(ClosedByServer(bs), 0);
    for (int fd : bs)
        peer::Close(fd);
    peer::Close(c);
    EXPECT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "c.bin") == "world"; }));

    // Once the first address lets go, everything is given back and it is
    // served again.
    for (int fd : a)
        peer::Close(fd);
    EXPECT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 1; }));
    int again = peer::ConnectFrom(1);
    ASSERT_TRUE(peer::SendAll(again, Header("again.bin", 5) + "again"));
    peer::Close(again);
    EXPECT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "again.bin") == "again"; }));
    EXPECT_EQ(HiddenFiles(store.path()), 0);
}

// Stop breaks off the connections waiting for a receive as it breaks off the
// receives: none of them starts a receive afterwards.
TEST(Server, StopBreaksOffTheConnectionsWaitingForAReceive) {
    SetReportedDescriptorLimit(488);
    TempDir store;
    StartServerOnce();
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());
    std::vector<int> a;
    HoldFrom(1, 20, a);
    ASSERT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() - 1 == 20; }));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HiddenFiles(store.path()) == 6; }));
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());
    CancelTransfers();
    EXPECT_TRUE(fakewin::WaitFor([&] { return ClosedByServer(a) == 20; }))
        << ClosedByServer(a) << " of 20 closed";
    EXPECT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 1; }));
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_FALSE(SawStatus(L"Receiving")) << "a waiting connection began its receive";
    for (int fd : a)
        peer::Close(fd);

    int again = peer::Connect();
    ASSERT_TRUE(peer::SendAll(again, Header("again.bin", 5) + "again"));
    peer::Close(again);
    EXPECT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "again.bin") == "again"; }));
}

} // namespace
