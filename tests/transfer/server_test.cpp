// SPDX-License-Identifier: MIT
// The receiving server: start-up, its failures, and accepting on.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/net/winsock.h"
#include "platform/testing.h"
#include "res/resource.h"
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

} // namespace
