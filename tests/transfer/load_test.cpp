// SPDX-License-Identifier: MIT
// The real program under load: many senders at once, many idle connections.
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <thread>

#include "platform/testing.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/main_window.h"
#include "tests/support/peer.h"

namespace {

// The window answers a call within a few seconds: the UI thread is not held
// by the transfers. (A liveness bound, not a speed measure.)
bool Answers() {
    auto call = std::async(std::launch::async, [] { return MainText(IDC_STATUS); });
    return call.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

void RaiseOpenFileLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

size_t SizeOf(int i) {
    return 20000 + (size_t)i * 997;
}

std::string NameIn(const TempDir& store, int i) {
    return store.path() + "f" + std::to_string(i) + ".bin";
}

TEST(TransferLoad, TwoHundredSendersAtOnce) {
    static constexpr int kSenders = 200;
    RaiseOpenFileLimit();
    TempDir store;
    int code = testsupport::RunMainWindow(
        [&](HWND main) {
            ASSERT_EQ(MainText(IDC_STATUS), L"Server running");
            SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());

            // Every sender connects first, then all send at once, in two
            // halves, so that the receives overlap.
            std::vector<int> fds;
            for (int i = 0; i < kSenders; ++i)
                fds.push_back(peer::Connect());
            std::vector<std::thread> senders;
            std::atomic<int> failed{0};
            for (int i = 0; i < kSenders; ++i)
                senders.emplace_back([&, i] {
                    std::string data = Pattern(SizeOf(i), (unsigned)i);
                    // Not "f" + ...: g++ 12 warns of an overlap there, wrongly, in Release.
                    std::string name = std::string("f") + std::to_string(i) + ".bin";
                    size_t half = data.size() / 2;
                    if (fds[i] < 0 || !peer::SendAll(fds[i], Header(name, (int64_t)data.size())) ||
                        !peer::SendAll(fds[i], data.substr(0, half)))
                        ++failed;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (!peer::SendAll(fds[i], data.substr(half)))
                        ++failed;
                    peer::Close(fds[i]);
                });
            EXPECT_TRUE(Answers());
            for (auto& t : senders)
                t.join();
            EXPECT_EQ(failed, 0);
            EXPECT_TRUE(Answers());

            // Every file arrives under its name (a receive renames its file
            // only once it is whole). The server may still be accepting the
            // last connections when the first ones are done, so no reading
            // of the workers stands in for this.
            auto arrived = [&] {
                int count = 0;
                for (int i = 0; i < kSenders; ++i)
                    count += FileExists(NameIn(store, i));
                return count;
            };
            EXPECT_TRUE(uitest::WaitUntil([&] { return arrived() == kSenders; }, 60000))
                << arrived() << " of " << kSenders << " files arrived";
            // Then every worker ends and the program is idle.
            EXPECT_TRUE(uitest::WaitUntil(
                [] { return OpenSocketCount() == 1 && RunningTransferCount() == 0 && ShowsIdle(); },
                30000))
                << OpenSocketCount() << " sockets open";
            // The last to end sums up those that overlapped it: all received.
            const std::wstring last = MainText(IDC_STATUS);
            EXPECT_TRUE(last == L"File received." ||
                        std::regex_match(last, std::wregex(L"[0-9]+ files received\\.")))
                << std::string(last.begin(), last.end());
            EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
        },
        120);
    EXPECT_EQ(code, 0);
    int intact = 0;
    for (int i = 0; i < kSenders; ++i)
        intact += ReadFile(NameIn(store, i)) == Pattern(SizeOf(i), (unsigned)i);
    EXPECT_EQ(intact, kSenders);
}

TEST(TransferLoad, TwoThousandHeldConnectionsThenATransfer) {
    static constexpr size_t kHeld = 2000;
    RaiseOpenFileLimit();
    TempDir store;
    int code = testsupport::RunMainWindow(
        [&](HWND main) {
            ASSERT_EQ(MainText(IDC_STATUS), L"Server running");
            SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());

            // In batches that the listen queue holds, so that no connection
            // waits out a dropped SYN; each one has its worker, waiting for a
            // header.
            std::vector<int> held;
            for (size_t i = 0; i < kHeld; ++i) {
                int fd = peer::Connect();
                ASSERT_GE(fd, 0) << i;
                held.push_back(fd);
                if (held.size() % 200 == 0 || held.size() == kHeld) {
                    size_t want = held.size() + 1;
                    ASSERT_TRUE(uitest::WaitUntil([&] { return OpenSocketCount() == want; }, 60000))
                        << OpenSocketCount() << " of " << want;
                }
            }
            EXPECT_TRUE(Answers());
            for (int fd : held)
                peer::Close(fd);
            EXPECT_TRUE(
                uitest::WaitUntil([] { return OpenSocketCount() == 1 && ShowsIdle(); }, 60000))
                << OpenSocketCount() << " sockets open";

            // The server still accepts: a transfer goes through.
            int fd = peer::Connect();
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(peer::SendAll(fd, Header("after.bin", 5000) + Pattern(5000)));
            peer::Close(fd);
            EXPECT_TRUE(uitest::WaitUntil(
                [] { return MainText(IDC_STATUS) == L"File received." && ShowsIdle(); }));
        },
        120);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ReadFile(store.path() + "after.bin") == Pattern(5000));
}

// One address holds thousands of receives, each announcing a file and
// sending a little of it; they cost little more than their sockets, the
// window answers, and a file from another address arrives beside them.
TEST(TransferLoad, FiveThousandHeldFromOneAddressThenAFileFromAnother) {
    static constexpr size_t kHeld = 5000;
    RaiseOpenFileLimit();
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 4 * kHeld)
        GTEST_SKIP() << "a descriptor limit of " << limit.rlim_cur << " holds too few";
    TempDir store;
    int code = testsupport::RunMainWindow(
        [&](HWND main) {
            ASSERT_EQ(MainText(IDC_STATUS), L"Server running");
            SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
            std::vector<int> held;
            for (size_t i = 0; i < kHeld; ++i) {
                int fd = peer::Connect();
                ASSERT_GE(fd, 0) << i;
                ASSERT_TRUE(peer::SendAll(fd, Header("held.bin", 1 << 20) + Pattern(100)));
                held.push_back(fd);
                if (held.size() % 200 == 0 || held.size() == kHeld) {
                    size_t want = held.size() + 1;
                    ASSERT_TRUE(uitest::WaitUntil([&] { return OpenSocketCount() == want; }, 60000))
                        << OpenSocketCount() << " of " << want;
                }
            }
            EXPECT_TRUE(Answers());

            int other = peer::ConnectFrom(2);
            ASSERT_GE(other, 0);
            ASSERT_TRUE(peer::SendAll(other, Header("other.bin", 5000) + Pattern(5000)));
            peer::Close(other);
            EXPECT_TRUE(uitest::WaitUntil(
                [&] { return ReadFile(store.path() + "other.bin") == Pattern(5000); }, 30000));
            EXPECT_TRUE(Answers());

            for (int fd : held)
                peer::Close(fd);
            EXPECT_TRUE(
                uitest::WaitUntil([] { return OpenSocketCount() == 1 && ShowsIdle(); }, 60000))
                << OpenSocketCount() << " sockets open";
        },
        150);
    EXPECT_EQ(code, 0);
}

} // namespace
