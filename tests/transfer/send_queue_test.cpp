// SPDX-License-Identifier: MIT
// Several files with one press of Send: one after another, each over its own
// connection with the usual header; a failing file does not stop the rest,
// Stop ends the one that runs and the rest.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/test_limits.h"
#include "tests/transfer/worker_support.h"
#include "transfer/send_queue.h"

namespace {

class SendQueue : public testing::Test {
  protected:
    void SetUp() override {
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
    }

    // A press of Send with these files chosen and the recipient field as it is.
    void Start(const std::vector<std::wstring>& paths) {
        ASSERT_TRUE(StartSending(SendOrder{fakewin::Text(IDC_RECIPIENT_IP), paths}));
    }

    // The status texts but the rate texts, which a slow machine adds.
    static std::vector<std::wstring> StepTexts() {
        std::vector<std::wstring> texts;
        // Dropping the rate texts can leave the same step text twice in a row, so a text equal to
        // the one kept last is dropped too. "Connecting" still appears once per file, since a
        // "Sending" text stands between.
        for (const std::wstring& t : fakewin::StatusTexts())
            if (t.find(L"kb/sec") == std::wstring::npos && (texts.empty() || texts.back() != t))
                texts.push_back(t);
        return texts;
    }

    TempDir dir;
};

TEST_F(SendQueue, EachFileInOrderOverAConnectionOfItsOwn) {
    const std::string names[] = {"one.txt", "two.jpg", "three.bin"};
    std::vector<std::wstring> paths;
    std::vector<std::string> data;
    for (int i = 0; i < 3; ++i) {
        data.push_back(Pattern(30000 + (size_t)i * 7000, (unsigned)i + 1));
        WriteFile(dir.path() + names[i], data.back());
        paths.push_back(DevicePath(dir.path() + names[i]));
    }
    peer::Listener listener;
    ASSERT_TRUE(listener.ok());
    Start(paths);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(peer::ReadAll(fd) ==
                    Header(names[i], (int64_t)data[(size_t)i].size()) + data[(size_t)i]);
        peer::Close(fd);
    }
    ASSERT_TRUE(WaitForEnd(L"3 files sent."));
    EXPECT_EQ(StepTexts(),
              (std::vector<std::wstring>{L"Connecting", L"Sending 1 of 3",
                                         L"Waiting for the receiver (1 of 3)", L"Connecting",
                                         L"Sending 2 of 3", L"Waiting for the receiver (2 of 3)",
                                         L"Connecting", L"Sending 3 of 3",
                                         L"Waiting for the receiver (3 of 3)", L"3 files sent."}));
    EXPECT_EQ(fakewin::Position(), 100);
    EXPECT_TRUE(fakewin::Boxes().empty());
    EXPECT_EQ(listener.Accept(300), -1);
}

TEST_F(SendQueue, AFailingFileDoesNotStopTheOthersAndIsNamedInOneBox) {
    WriteFile(dir.path() + "first.txt", "first");
    WriteFile(dir.path() + "empty.txt", "");
    WriteFile(dir.path() + "last.txt", "last");
    std::vector<std::wstring> paths = {
        DevicePath(dir.path() + "first.txt"), DevicePath(dir.path() + "missing.txt"),
        DevicePath(dir.path() + "empty.txt"), DevicePath(dir.path() + "last.txt")};
    peer::Listener listener;
    ASSERT_TRUE(listener.ok());
    fakewin::HoldBoxes(true);
    Start(paths);
    std::vector<std::string> got;
    for (int i = 0; i < 2; ++i) {
        int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        got.push_back(peer::ReadAll(fd));
        peer::Close(fd);
    }
    EXPECT_EQ(got, (std::vector<std::string>{Header("first.txt", 5) + "first",
                                             Header("last.txt", 4) + "last"}));
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::OpenBoxCount() == 1; }));
    EXPECT_EQ(fakewin::Boxes(),
              std::vector<std::wstring>{
                  L"These files were not sent:\n"
                  L"missing.txt: File is not readable. It is no longer there: it was moved or "
                  L"deleted.\n"
                  L"empty.txt: File is empty!"});
    fakewin::HoldBoxes(false);
    ASSERT_TRUE(WaitForEnd(L"2 of 4 files sent."));
    EXPECT_EQ(StepTexts().back(), L"2 of 4 files sent.");
    // The bar stands at the share of the files that went.
    EXPECT_EQ(fakewin::Position(), 50);
}

TEST_F(SendQueue, StopEndsTheFileThatRunsAndTheRest) {
    // The second file is larger than the connection buffers: it is still
    // being sent when Stop comes.
    WriteFile(dir.path() + "a.txt", "aaaa");
    WriteFile(dir.path() + "big.bin", Pattern(8 << 20, 3));
    WriteFile(dir.path() + "c.txt", "cccc");
    peer::Listener listener(2904, 4096);
    ASSERT_TRUE(listener.ok());
    Start({DevicePath(dir.path() + "a.txt"), DevicePath(dir.path() + "big.bin"),
           DevicePath(dir.path() + "c.txt")});
    int first = listener.Accept();
    ASSERT_GE(first, 0);
    EXPECT_EQ(peer::ReadAll(first), Header("a.txt", 4) + "aaaa");
    peer::Close(first);
    int second = listener.Accept();
    ASSERT_GE(second, 0);
    ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Enabled(IDC_SEND); }));
    ASSERT_TRUE(fakewin::WaitFor([] {
        std::vector<std::wstring> texts = fakewin::StatusTexts();
        return !texts.empty() && texts.back().rfind(L"Sending 2 of 3", 0) == 0;
    }));
    CancelTransfers();
    // The stop's own word comes first, then how many went before it.
    ASSERT_TRUE(WaitForEnd(L"Canceled: 1 of 3 files sent."));
    peer::Close(second);
    std::vector<std::wstring> texts = fakewin::StatusTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], L"Canceled.");
    EXPECT_EQ(texts.back(), L"Canceled: 1 of 3 files sent.");
    EXPECT_TRUE(fakewin::Boxes().empty());
    // The third file is never sent.
    EXPECT_EQ(listener.Accept(500), -1);
}

// Sent to the program's own server, the queue overlaps the receives it
// causes: the summary counts each file of the queue, not the queue as one,
// those that did not go as well as those that did.
TEST_F(SendQueue, ItsFilesCountOneByOneInTheSummaryOfOverlappingTransfers) {
    StartServerOnce();
    WriteFile(dir.path() + "a.txt", "aaaa");
    WriteFile(dir.path() + "b.txt", "bbbbbb");
    const std::wstring a = DevicePath(dir.path() + "a.txt"), b = DevicePath(dir.path() + "b.txt"),
                       missing = DevicePath(dir.path() + "missing.txt");
    struct Case {
        const char* what;
        std::vector<std::wstring> files;
        std::wstring summary;
    } cases[] = {
        {"all sent", {a, b}, L"2 files received, 2 sent."},
        {"one not sent", {a, missing, b}, L"2 files received, 2 sent, 1 not sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir store;
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
        fakewin::SetText(IDC_STORE_PATH, store.device());
        Start(c.files);
        ASSERT_TRUE(WaitForEnd(c.summary));
        EXPECT_EQ(ReadFile(store.path() + "a.txt"), "aaaa");
        EXPECT_EQ(ReadFile(store.path() + "b.txt"), "bbbbbb");
    }
}

// Each file starts with the bar at 0, however far the one before took it.
TEST_F(SendQueue, BarStartsAtZeroForEachFile) {
    WriteFile(dir.path() + "a.txt", "aaaa");
    WriteFile(dir.path() + "b.txt", "bbbb");
    peer::Listener listener;
    ASSERT_TRUE(listener.ok());
    Start({DevicePath(dir.path() + "a.txt"), DevicePath(dir.path() + "b.txt")});
    for (int i = 0; i < 2; ++i) {
        int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        peer::ReadAll(fd);
        peer::Close(fd);
    }
    ASSERT_TRUE(WaitForEnd(L"2 files sent."));
    EXPECT_EQ(fakewin::Positions(), (std::vector<int>{0, 100, 0, 100, 100}));
}

// Names the test resolves itself, in a hosts file it can change midway.
class SendQueueToNamedHost : public SendQueue {
  protected:
    void SetUp() override {
        SendQueue::SetUp();
        hosts = dir.path() + "hosts";
        WriteFile(hosts, "127.0.0.1 receiver.example\n");
        NetTestSetHostsFile(hosts.c_str());
    }
    void TearDown() override { NetTestSetHostsFile(nullptr); }

    std::string hosts;
};

// The recipient is taken at the press and looked up once: a field changed
// (or a name moved) during the first file sends the rest where it went.
TEST_F(SendQueueToNamedHost, RecipientIsTakenAtThePressAndLookedUpOnce) {
    std::vector<std::wstring> paths;
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
        WriteFile(dir.path() + name, name);
        paths.push_back(DevicePath(dir.path() + name));
    }
    fakewin::SetText(IDC_RECIPIENT_IP, L"receiver.example");
    peer::Listener listener;
    ASSERT_TRUE(listener.ok());
    Start(paths);
    int first = listener.Accept();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(fakewin::ReadOnly(IDC_RECIPIENT_IP));
    // Half typed, and a name that now leads nowhere.
    fakewin::SetText(IDC_RECIPIENT_IP, L"19");
    WriteFile(hosts, "127.0.0.2 receiver.example\n");
    std::vector<std::string> got{peer::ReadAll(first)};
    peer::Close(first);
    for (int i = 0; i < 2; ++i) {
        int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        got.push_back(peer::ReadAll(fd));
        peer::Close(fd);
    }
    ASSERT_TRUE(WaitForEnd(L"3 files sent."));
    EXPECT_EQ(got,
              (std::vector<std::string>{Header("1.txt", 5) + "1.txt", Header("2.txt", 5) + "2.txt",
                                        Header("3.txt", 5) + "3.txt"}));
    EXPECT_FALSE(fakewin::ReadOnly(IDC_RECIPIENT_IP));
}

// A name that finds no computer ends the queue at once: one lookup, and the
// box names every file.
TEST_F(SendQueueToNamedHost, UnknownRecipientEndsTheQueueAtOnce) {
    WriteFile(dir.path() + "a.txt", "a");
    WriteFile(dir.path() + "b.txt", "b");
    fakewin::SetText(IDC_RECIPIENT_IP, L"nosuch.example");
    Start({DevicePath(dir.path() + "a.txt"), DevicePath(dir.path() + "b.txt")});
    const std::wstring why = L"Invalid address nosuch.example No computer of that name was found.";
    ASSERT_TRUE(WaitForEnd(L"0 of 2 files sent.",
                           L"These files were not sent:\na.txt: " + why + L"\nb.txt: " + why));
    EXPECT_EQ(StepTexts(), (std::vector<std::wstring>{L"Connecting", L"0 of 2 files sent."}));
    EXPECT_EQ(fakewin::Position(), 0);
}

// A press with nothing to send to says so, and no file is tried.
TEST_F(SendQueue, EmptyRecipientIsAskedFor) {
    WriteFile(dir.path() + "a.txt", "a");
    WriteFile(dir.path() + "b.txt", "b");
    fakewin::SetText(IDC_RECIPIENT_IP, L"");
    fakewin::SetText(IDC_STATUS, L"earlier");
    Start({DevicePath(dir.path() + "a.txt"), DevicePath(dir.path() + "b.txt")});
    ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{L"Type the other computer's address."});
    EXPECT_TRUE(fakewin::StatusTexts().empty());
    EXPECT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
}

TEST(SendQueueText, SummaryAndBoxFitWhatTheyAreShownIn) {
    EXPECT_EQ(QueueEndText(5, 5), L"5 files sent.");
    EXPECT_EQ(QueueEndText(4, 5), L"4 of 5 files sent.");
    EXPECT_EQ(QueueEndText(0, 2), L"0 of 2 files sent.");
    EXPECT_EQ(QueueCanceledText(1, 3), L"Canceled: 1 of 3 files sent.");
    EXPECT_EQ(QueueCanceledText(3, 3), L"Canceled: 3 of 3 files sent.");
    std::vector<NotSentFile> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({L"f" + std::to_wstring(i), L"File is empty!"});
    std::wstring box = NotSentBoxText(many, 6);
    EXPECT_EQ(box, L"These files were not sent:\nf0: File is empty!\nf1: File is empty!\n"
                   L"f2: File is empty!\nf3: File is empty!\n16 more not sent.");
    EXPECT_EQ(NotSentBoxText({{L"x", L"why"}}, 6), L"This file was not sent:\nx: why");
}

} // namespace
