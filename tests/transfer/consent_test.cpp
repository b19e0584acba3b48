// SPDX-License-Identifier: MIT
// Who may send: the receiving modes against scripted peers, each peer from a
// loopback address of its own so that what was answered for one does not
// decide for another.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/test_limits.h"
#include "tests/transfer/worker_support.h"
#include "transfer/consent_memory.h"
#include "transfer/receive_consent.h"
#include "transfer/receive_mode.h"
#include "transfer/receive_question.h"

namespace {

std::wstring Asked(const std::wstring& question) {
    return L"Receive file?\n" + question + L"\nAccept/Decline";
}

class Consent : public ::testing::Test {
  protected:
    void SetUp() override {
        StartServerOnce();
        ChangeTestLimits([](TransferLimits& l) {
            l.askAnswerMs = 10000;
            l.askMemoryMs = 60000;
        });
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
        SetReceiveMode(ReceiveMode::Ask);
    }
    void TearDown() override { SetReceiveMode(ReceiveMode::Everyone); }

    // A peer from `from` that has sent the header of a 5-byte a.txt.
    int Offer(const char* from) {
        int fd = peer::ConnectFrom(from);
        EXPECT_GE(fd, 0) << from;
        EXPECT_TRUE(peer::SendAll(fd, Header("a.txt", 5)));
        return fd;
    }
    // Sends the bytes and its end; true when the receiver then closes in order.
    static bool Deliver(int fd) {
        return peer::SendAll(fd, "hello") && peer::EndSending(fd) &&
               peer::EndOf(fd) == peer::End::Closed;
    }
    static bool QuestionsAsked(size_t count) {
        return fakewin::WaitFor([&] { return fakewin::Questions().size() >= count; });
    }

    TempDir store;
};

// The user's answer decides; no answer in time declines. A declined file
// leaves nothing in the store and its sender sees a reset, though it left
// nothing unread that would have made one anyway.
TEST_F(Consent, TheAnswerDecidesEachFile) {
    ChangeTestLimits([](TransferLimits& l) { l.askAnswerMs = 300; });
    struct Case {
        const char* what;
        const char* from;
        int answer; // 0: none
        bool received;
    } cases[] = {
        {"Accept", "127.0.0.10", IDYES, true},
        {"Decline", "127.0.0.11", IDNO, false},
        {"no answer", "127.0.0.12", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
        int fd = Offer(c.from);
        ASSERT_TRUE(QuestionsAsked(1));
        EXPECT_EQ(fakewin::Questions()[0], Asked(std::wstring(c.from, c.from + strlen(c.from)) +
                                                 L" wants to send a.txt (5 bytes)."));
        EXPECT_TRUE(Entries(store.path()).empty()) << "nothing before the answer";
        if (c.answer) {
            ASSERT_TRUE(fakewin::AnswerQuestion(c.answer));
        }
        if (c.received) {
            EXPECT_TRUE(Deliver(fd));
            EXPECT_TRUE(WaitForEnd(L"File received."));
            EXPECT_EQ(ReadFile(store.path() + "a.txt"), "hello");
            ::unlink((store.path() + "a.txt").c_str());
        } else {
            EXPECT_EQ(peer::EndOf(fd), peer::End::Reset);
            EXPECT_TRUE(WaitForEnd(L"File not received."));
            EXPECT_TRUE(Entries(store.path()).empty());
        }
        EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::OpenQuestionCount() == 0; }));
        peer::Close(fd);
    }
}

// A queue of files is one question; an address declined is refused without
// one; other addresses are asked for themselves.
TEST_F(Consent, AnAnswerHoldsForItsAddress) {
    int first = Offer("127.0.0.20");
    ASSERT_TRUE(QuestionsAsked(1));
    ASSERT_TRUE(fakewin::AnswerQuestion(IDYES));
    EXPECT_TRUE(Deliver(first));
    peer::Close(first);
    for (int i = 0; i < 2; ++i) {
        int next = Offer("127.0.0.20");
        EXPECT_TRUE(Deliver(next)) << "file " << i + 2 << " of the queue";
        peer::Close(next);
    }
    EXPECT_EQ(fakewin::Questions().size(), 1u);

    int other = Offer("127.0.0.21");
    ASSERT_TRUE(QuestionsAsked(2));
    ASSERT_TRUE(fakewin::AnswerQuestion(IDNO));
    EXPECT_EQ(peer::EndOf(other), peer::End::Reset);
    peer::Close(other);
    int again = Offer("127.0.0.21");
    EXPECT_EQ(peer::EndOf(again), peer::End::Reset);
    peer::Close(again);
    EXPECT_EQ(fakewin::Questions().size(), 2u) << "declined without a question";
}

// Two addresses asking at once get one box after the other.
TEST_F(Consent, OneQuestionAtATime) {
    int a = Offer("127.0.0.40");
    ASSERT_TRUE(QuestionsAsked(1));
    int b = Offer("127.0.0.41");
    // The second waits behind the first, unasked.
    EXPECT_EQ(peer::EndOf(b, 300), peer::End::Open);
    EXPECT_EQ(fakewin::Questions().size(), 1u);
    EXPECT_EQ(fakewin::OpenQuestionCount(), 1);
    ASSERT_TRUE(fakewin::AnswerQuestion(IDNO));
    ASSERT_TRUE(QuestionsAsked(2));
    EXPECT_EQ(fakewin::Questions()[1], Asked(L"127.0.0.41 wants to send a.txt (5 bytes)."));
    ASSERT_TRUE(fakewin::AnswerQuestion(IDYES));
    EXPECT_EQ(peer::EndOf(a), peer::End::Reset);
    EXPECT_TRUE(Deliver(b));
    peer::Close(a);
    peer::Close(b);
}

// A flood shows one box: the connections beyond those allowed to wait are
// reset at once, and the rest follow the one answer.
TEST_F(Consent, AFloodShowsOneBox) {
    constexpr int kFlood = 100;
    std::vector<int> fds;
    for (int i = 0; i < kFlood; ++i)
        fds.push_back(Offer("127.0.0.30"));
    ASSERT_TRUE(QuestionsAsked(1));
    std::vector<peer::End> ends(kFlood, peer::End::Open);
    auto resets = [&] {
        int n = 0;
        for (int i = 0; i < kFlood; ++i) {
            if (ends[i] == peer::End::Open)
                ends[i] = peer::EndOf(fds[i], 0);
            n += ends[i] == peer::End::Reset ? 1 : 0;
        }
        return n;
    };
    EXPECT_TRUE(fakewin::WaitFor([&] { return resets() == kFlood - CONSENT_WAITING_MAX; }))
        << resets() << " reset";
    EXPECT_EQ(fakewin::Questions().size(), 1u);
    EXPECT_EQ(fakewin::OpenQuestionCount(), 1);
    ASSERT_TRUE(fakewin::AnswerQuestion(IDNO));
    EXPECT_TRUE(fakewin::WaitFor([&] { return resets() == kFlood; }));
    EXPECT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    EXPECT_EQ(fakewin::Questions().size(), 1u);
    EXPECT_TRUE(Entries(store.path()).empty());
    for (int fd : fds)
        peer::Close(fd);
}

// Stop ends a receive that waits for its answer; with nobody left waiting
// the box goes, and nothing is remembered for the address.
TEST_F(Consent, StopEndsTheWait) {
    int fd = Offer("127.0.0.50");
    ASSERT_TRUE(QuestionsAsked(1));
    CancelTransfers();
    EXPECT_EQ(peer::EndOf(fd), peer::End::Reset);
    EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::OpenQuestionCount() == 0; }));
    EXPECT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    peer::Close(fd);
    int again = Offer("127.0.0.50");
    EXPECT_TRUE(QuestionsAsked(2)) << "asked again";
    ASSERT_TRUE(fakewin::AnswerQuestion(IDYES));
    EXPECT_TRUE(Deliver(again));
    peer::Close(again);
}

// With receiving off nothing listens and nearby computers do not find this
// copy; a receive that runs runs on. Turned on again, it listens again.
TEST_F(Consent, OffClosesThePortAndOnOpensIt) {
    SetReceiveMode(ReceiveMode::Everyone);
    int running = peer::Connect();
    ASSERT_GE(running, 0);
    ASSERT_TRUE(peer::SendAll(running, Header("running.txt", 5) + "he"));
    // Past its header and the question of the mode: its hidden file is there.
    ASSERT_TRUE(fakewin::WaitFor([&] {
        for (const std::string& name : Entries(store.path()))
            if (name.rfind(".zaprel-", 0) == 0)
                return true;
        return false;
    }));

    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());
    SetReceiveMode(ReceiveMode::Off);
    EXPECT_TRUE(fakewin::WaitFor([] { return !nearbytest::Announced().on; }));
    {
        peer::Listener other;
        EXPECT_TRUE(other.ok()) << "port 2904 is free";
    }
    EXPECT_EQ(peer::Connect(2904, 0), -1);
    ASSERT_TRUE(peer::SendAll(running, "llo"));
    ASSERT_TRUE(peer::EndSending(running));
    EXPECT_EQ(peer::EndOf(running), peer::End::Closed);
    EXPECT_TRUE(WaitForEnd(L"File received."));
    EXPECT_EQ(ReadFile(store.path() + "running.txt"), "hello");
    peer::Close(running);
    // Once nothing runs the line says why nothing arrives.
    SetReceiveMode(ReceiveMode::Off);
    EXPECT_TRUE(SawStatus(L"Receiving is off"));

    SetReceiveMode(ReceiveMode::Ask);
    EXPECT_TRUE(fakewin::WaitFor([] { return SawStatus(L"Server running, asks first"); }));
    EXPECT_TRUE(fakewin::WaitFor([] { return nearbytest::Announced().on; }));
    int fd = Offer("127.0.0.60");
    ASSERT_TRUE(QuestionsAsked(1));
    ASSERT_TRUE(fakewin::AnswerQuestion(IDYES));
    EXPECT_TRUE(Deliver(fd));
    peer::Close(fd);
}

// ---- Without the server ----

TEST(ConsentMemory, AnswersHoldForTheirTime) {
    constexpr DWORD kHold = 1000;
    constexpr uint32_t kA = 1, kB = 2;
    struct Step {
        const char* what;
        char action; // a accept, d decline, b begin, e end, - none
        uint32_t address;
        DWORD at;
        ConsentMemory::Answer then; // for the address, after the step
    };
    using A = ConsentMemory::Answer;
    // Ticks start near the counter's wrap.
    const DWORD t0 = 0xFFFFFF00u;
    Step steps[] = {
        {"nothing known", '-', kA, t0, A::None},
        {"accepted", 'a', kA, t0, A::Accepted},
        {"another address", '-', kB, t0 + 1, A::None},
        {"a receive begins", 'b', kA, t0 + 10, A::Accepted},
        {"it runs past the hold", '-', kA, t0 + 5000, A::Accepted},
        {"it ends", 'e', kA, t0 + 6000, A::Accepted},
        {"within the hold of its end", '-', kA, t0 + 6999, A::Accepted},
        {"the hold is over", '-', kA, t0 + 7000, A::None},
        {"declined", 'd', kB, t0 + 7000, A::Declined},
        {"within the hold", '-', kB, t0 + 7999, A::Declined},
        {"an end of nothing changes nothing", 'e', kB, t0 + 7999, A::Declined},
        {"the hold is over", '-', kB, t0 + 8000, A::None},
        {"accepted again", 'a', kB, t0 + 9000, A::Accepted},
        {"then declined", 'd', kB, t0 + 9001, A::Declined},
    };
    ConsentMemory memory(kHold);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        switch (s.action) {
        case 'a':
            memory.Accept(s.address, s.at);
            break;
        case 'd':
            memory.Decline(s.address, s.at);
            break;
        case 'b':
            memory.ReceiveBegins(s.address);
            break;
        case 'e':
            memory.ReceiveEnds(s.address, s.at);
            break;
        }
        EXPECT_EQ(memory.Recall(s.address, s.at), s.then);
    }
    // Answers that no longer hold are forgotten.
    memory.Recall(kA, t0 + 20000);
    EXPECT_EQ(memory.Size(), 0u);
}

TEST(ReceiveQuestion, SaysWhoAndWhat) {
    struct Case {
        const wchar_t* name;
        const wchar_t* file;
        int64_t size;
        const wchar_t* text;
    } cases[] = {
        {L"beta", L"photo.jpg", 3355443, L"beta (192.0.2.7) wants to send photo.jpg (3.2 MiB)."},
        {nullptr, L"a.txt", 5, L"192.0.2.7 wants to send a.txt (5 bytes)."},
        {L"", L"a.txt", 1536, L"192.0.2.7 wants to send a.txt (1.5 KiB)."},
        // A name chosen by another computer passes for no more than a name.
        {L"Ann\u202e\n(10.0.0.1)", L"x.bin", 1,
         L"Ann__(10.0.0.1) (192.0.2.7) wants to send x.bin (1 byte)."},
    };
    for (const Case& c : cases) {
        WCHAR text[RECEIVE_QUESTION_SIZE];
        ReceiveQuestionText(c.name, L"192.0.2.7", c.file, c.size, text, RECEIVE_QUESTION_SIZE);
        EXPECT_EQ(std::wstring(text), c.text);
    }
}

TEST(ReceiveModeNames, KnownWordsAndTheRest) {
    struct Case {
        const wchar_t* word;
        ReceiveMode mode;
    } cases[] = {
        {L"everyone", ReceiveMode::Everyone}, {L"ask", ReceiveMode::Ask},
        {L"off", ReceiveMode::Off},           {L"", ReceiveMode::Everyone},
        {L"Off", ReceiveMode::Everyone},      {L"sometimes", ReceiveMode::Everyone},
        {nullptr, ReceiveMode::Everyone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceiveModeFromName(c.word), c.mode) << (c.word ? "word" : "null");
    for (ReceiveMode m : {ReceiveMode::Everyone, ReceiveMode::Ask, ReceiveMode::Off})
        EXPECT_EQ(ReceiveModeFromName(ReceiveModeName(m)), m);
}

} // namespace
