// SPDX-License-Identifier: MIT
// The send worker against scripted receivers.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/net/winsock.h"
#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/support/test_support.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/test_limits.h"
#include "tests/transfer/worker_support.h"
#include "transfer/error_hints.h"
#include "transfer/send.h"

namespace {

// Runs SendThread against receivers that the tests play themselves, and checks the bytes that
// arrive, the status texts, the boxes and the release of everything the worker held. The worker
// takes its file and recipient from the fake window, so both fields are filled before Start. A
// receiver then reads, stalls, closes or resets, and the test waits for the closing text or the
// box before it looks at the results. Overrides for time limits, name lookups and socket start-up
// reach beyond one test and are put back after use.
const std::wstring kSent = L"File sent.";
const std::wstring kNotSent = L"File not sent.";

class Send : public testing::Test {
  protected:
    void SetUp() override {
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
    }

    void TearDown() override { ResetTestLimits(); }

    void Start() { ASSERT_TRUE(StartSendFromFields()); }

    // Sends the file at path and gives what the receiver read.
    std::string SendToListener(const std::string& path) {
        // The listener is made before Start so that the connect finds it, and it goes away on
        // return, which frees the port for the next case. ReadAll ends when the sender marks its
        // end; only the Close after it lets the worker report success. The worker may still be
        // running on return, so callers wait for the end text. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        peer::Listener listener;
        EXPECT_TRUE(listener.ok());
        fakewin::SetText(IDC_FILE_PATH, DevicePath(path));
        Start();
        int fd = listener.Accept();
        EXPECT_GE(fd, 0);
        std::string got = peer::ReadAll(fd);
        peer::Close(fd);
        return got;
    }

    // After the worker has ended: idle again, nothing of it left open.
    void ExpectReleased() {
        // The buttons are checked at once, so the window must already be idle when this is called.
        // The counts are waited for, because the worker may show its last text or box a moment
        // before it has closed its socket and left the socket layer.
        EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
        EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
        EXPECT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 0; }));
        EXPECT_TRUE(fakewin::WaitFor([] { return SocketLayerStartCount() == 0; }));
        EXPECT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    }

    TempDir dir;
};

TEST_F(Send, WholeFileAfterItsHeader) {
    struct Case {
        const char* what;
        size_t size;
    } cases[] = {{"small", 700},
                 {"one chunk", 20480},
                 {"whole multiple of the chunk", 3 * 20480},
                 {"several chunks and a tail", 100001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
        const std::string data = Pattern(c.size, (unsigned)c.size);
        WriteFile(dir.path() + "photo.jpg", data);
        std::string got = SendToListener(dir.path() + "photo.jpg");
        ASSERT_TRUE(WaitForEnd(kSent));
        EXPECT_TRUE(got == Header("photo.jpg", (int64_t)c.size) + data) << got.size();
        EXPECT_EQ(fakewin::StatusTexts(),
                  (std::vector<std::wstring>{L"Connecting", L"Sending", L"Waiting for the receiver",
                                             kSent}));
        EXPECT_EQ(fakewin::Position(), 100);
        EXPECT_TRUE(fakewin::Boxes().empty());
        ExpectReleased();
    }
}

TEST_F(Send, FilePastFourGibibytes) {
    // Past every 32-bit count, with a tail chunk. A sparse file: reading it
    // costs no disk. The receiver counts and drops.
    const int64_t size = (4LL << 30) + 20481;
    int fd = open((dir.path() + "big.img").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data. The size is 4294967296 + 20481 = 4294987777,
    // which a 32-bit count would take for 20481: one chunk and a single byte.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    peer::Listener listener;
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "big.img"));
    Start();
    int in = listener.Accept();
    ASSERT_GE(in, 0);
    const std::string header = Header("big.img", size);
    std::string head;
    // TCP may deliver the header in pieces. Each read asks only for the bytes still missing, so no
    // byte of the file ends up in head and the count that follows is exact.
    while (head.size() < header.size()) {
        std::string more = peer::ReadSome(in, header.size() - head.size());
        ASSERT_FALSE(more.empty());
        head += more;
    }
    int64_t data = peer::CountAll(in);
    peer::Close(in);
    ASSERT_TRUE(WaitForEnd(kSent));
    EXPECT_EQ(head, header);
    EXPECT_EQ(data, size);
    EXPECT_EQ(fakewin::Position(), 100);
}

// Names the test resolves itself, listed in a hosts file of its own.
class SendToNamedHost : public Send {
  protected:
    void SetUp() override {
        Send::SetUp();
        WriteFile(dir.path() + "hosts", "# the receiver under long names\n"
                                        "127.0.0.1 " +
                                            LongestName() +
                                            "\n"
                                            "127.0.0.1 receiver.lan.example  other.example\n");
        NetTestSetHostsFile((dir.path() + "hosts").c_str());
    }
    void TearDown() override {
        NetTestSetHostsFile(nullptr);
        Send::TearDown();
    }

    // A name of 253 characters, the longest DNS allows: labels of 63.
    static std::string LongestName() {
        // Three labels of 63, three dots and a last label of 61: 189 + 3 + 61 = 253.
        const std::string label(63, 'x');
        return label + "." + label + "." + label + "." + std::string(61, 'y');
    }
};

TEST_F(SendToNamedHost, DottedAddressOrWholeHostName) {
    const std::string longest = LongestName();
    ASSERT_EQ(longest.size(), 253u);
    struct Case {
        const char* what;
        std::wstring recipient;
    } cases[] = {
        {"dotted address", L"127.0.0.1"},
        // Its first 15 characters name nothing: only the whole name finds it.
        {"longer than an address", L"receiver.lan.example"},
        {"an alias, in other case", L"OTHER.example"},
        {"the longest name", std::wstring(longest.begin(), longest.end())},
    };
    WriteFile(dir.path() + "a.txt", "hello");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, c.recipient);
        std::string got = SendToListener(dir.path() + "a.txt");
        ASSERT_TRUE(WaitForEnd(kSent));
        EXPECT_EQ(got, Header("a.txt", 5) + "hello");
        EXPECT_TRUE(fakewin::Boxes().empty());
    }
}

TEST_F(SendToNamedHost, UnknownNameIsNamedInTheBox) {
    const std::string longest = LongestName();
    // The longest name with its last letter changed is not the one listed.
    const std::wstring nearly = std::wstring(longest.begin(), longest.end() - 1) + L"z";
    struct Case {
        const char* what;
        std::wstring recipient;
    } cases[] = {{"a short name", L"nosuch.invalid"}, {"a long name", nearly}};
    WriteFile(dir.path() + "ok.txt", "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "ok.txt"));
        fakewin::SetText(IDC_RECIPIENT_IP, c.recipient);
        Start();
        // There is no listener in this test, as the lookup fails before there is an address to
        // connect to. The box must repeat the name whole, even at 253 characters.
        ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
        EXPECT_EQ(fakewin::Boxes(),
                  std::vector<std::wstring>{L"Invalid address " + c.recipient +
                                            L"\nNo computer of that name was found."});
        ExpectReleased();
    }
}

TEST_F(Send, ChecksAndErrorsShowABoxAndMakeNoConnection) {
    WriteFile(dir.path() + "empty", "");
    WriteFile(dir.path() + "ok.txt", "data");
    WriteFile(dir.path() + "two\nlines.txt", "data");
    const std::wstring longName = DevicePath(dir.path()) + std::wstring(260, L'n');
    const std::wstring tooLongPath = DevicePath(dir.path()) + std::wstring(260, L'p');
    // Checks leave the status line as it was; a failure once the worker
    // connects says so there before the box says why.
    const std::vector<std::wstring> kept;
    const std::vector<std::wstring> notSent{L"Connecting", kNotSent};
    struct Case {
        const char* what;
        std::wstring file;
        std::wstring recipient;
        std::wstring box;
        std::vector<std::wstring> status;
    } cases[] = {
        {"no file chosen", L"", L"127.0.0.1", L"You must choose file.", kept},
        {"empty file", DevicePath(dir.path() + "empty"), L"127.0.0.1", L"File is empty!", kept},
        {"missing file", DevicePath(dir.path() + "missing"), L"127.0.0.1",
         L"File is not readable.\nIt is no longer there: it was moved or deleted.", kept},
        {"empty recipient", DevicePath(dir.path() + "ok.txt"), L"",
         L"Type the other computer's address.", kept},
        {"recipient of spaces", DevicePath(dir.path() + "ok.txt"), L"   ",
         L"Type the other computer's address.", kept},
        {"a directory", DevicePath(dir.path()), L"127.0.0.1", L"File is not readable.", kept},
        {"path longer than a path holds", tooLongPath, L"127.0.0.1", L"File is not readable.",
         kept},
        {"a line feed in the name", DevicePath(dir.path() + "two\nlines.txt"), L"127.0.0.1",
         L"File name cannot be sent: it holds a line break. Rename the file and choose it again.",
         kept},
        {"refused connection", DevicePath(dir.path() + "ok.txt"), L"127.0.0.1",
         L"Connect error 10061\nNothing is listening at that address: is Zaprel running there?",
         notSent},
        {"recipient that does not convert", DevicePath(dir.path() + "ok.txt"),
         L"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         L"Invalid address \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n"
         L"No computer of that name was found.",
         notSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_STATUS, L"earlier");
        fakewin::SetText(IDC_FILE_PATH, c.file);
        fakewin::SetText(IDC_RECIPIENT_IP, c.recipient);
        Start();
        ASSERT_TRUE(fakewin::WaitFor([&] { return !fakewin::Boxes().empty(); }));
        EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{c.box});
        EXPECT_EQ(fakewin::StatusTexts(), c.status);
        EXPECT_EQ(fakewin::Text(IDC_STATUS), c.status.empty() ? L"earlier" : c.status.back());
        ExpectReleased();
    }
}

TEST_F(Send, UnreachableNetworkSaysSoInPlainWords) {
    if (!testsupport::HasOwnNetworkNamespace())
        GTEST_SKIP() << "outside a private network the address could be reachable";
    // The test's own network has loopback only: no route leads to 198.18.0.1.
    WriteFile(dir.path() + "ok.txt", "data");
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "ok.txt"));
    fakewin::SetText(IDC_RECIPIENT_IP, L"198.18.0.1");
    Start();
    ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
    // 10051 is WSAENETUNREACH: the connect fails for want of a route, without waiting for any
    // answer.
    EXPECT_EQ(fakewin::Boxes(),
              std::vector<std::wstring>{
                  L"Connect error 10051\nThe address cannot be reached from this network."});
    ExpectReleased();
}

TEST_F(Send, SocketLayerThatDoesNotStart) {
    WriteFile(dir.path() + "ok.txt", "data");
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "ok.txt"));
    SetSocketLayerStartError(WSASYSNOTREADY);
    Start();
    ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
    // Put back only once the box is up: the worker reads the setting on its own thread, and
    // clearing it sooner could let the start succeed.
    SetSocketLayerStartError(0);
    // 10091 is WSASYSNOTREADY. No hint follows it, so the text ends with its line feed.
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{L"WSAStart error 10091\n"});
    ExpectReleased();
}

TEST_F(Send, BrokenConnectionIsNotSent) {
    // The receiver takes a little and goes away while the file still flows.
    const std::string data = Pattern(32 << 20);
    WriteFile(dir.path() + "big.bin", data);
    peer::Listener listener(2904, 4096);
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "big.bin"));
    Start();
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(peer::ReadSome(fd, 1000).empty());
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kNotSent));
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{
                                    L"The connection broke off before the whole file was sent."});
    ExpectReleased();
}

TEST_F(Send, StopWhileTheSendIsBlocked) {
    const std::string data = Pattern(32 << 20);
    WriteFile(dir.path() + "big.bin", data);
    peer::Listener listener(2904, 4096);
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "big.bin"));
    Start();
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    // Nobody reads: the worker is soon blocked in a send.
    ASSERT_TRUE(fakewin::WaitFor([] { return SawStatus(L"Sending"); }));
    // The status text only shows that sending has begun; this shows a thread asleep inside the
    // system call, so Stop has to wake it. The wait names sendfile, so it depends on the platform
    // layer sending file data by that call.
    ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(SYS_sendfile));
    EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
    CancelTransfers();
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    // Stop takes the progress bar back to 0, where a finished file leaves it at 100.
    EXPECT_EQ(fakewin::Position(), 0);
    EXPECT_TRUE(fakewin::Boxes().empty());
    ExpectReleased();
    // The receiver's end stays open until the worker is gone, so nothing but Stop can have ended
    // the send.
    peer::Close(fd);
}

TEST_F(Send, StopEndsEveryRunningSend) {
    WriteFile(dir.path() + "big.bin", Pattern(32 << 20));
    peer::Listener listener(2904, 4096);
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "big.bin"));
    Start();
    Start();
    // The two connections are accepted in no known order, which does not matter as both carry the
    // same file and neither is read.
    int first = listener.Accept(), second = listener.Accept();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Nobody reads: both are soon blocked, and the window is busy for both.
    ASSERT_TRUE(fakewin::WaitFor([] {
        auto t = fakewin::StatusTexts();
        return std::count(t.begin(), t.end(), L"Sending") == 2;
    }));
    // One sleeping thread is enough for this wait, so the counts before and after it are what show
    // that both sends are running.
    ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(SYS_sendfile));
    EXPECT_EQ(RunningTransferCount(), 2);
    CancelTransfers();
    ASSERT_TRUE(fakewin::WaitFor([] { return RunningTransferCount() == 0; }));
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    // The window turns idle once, when the last of the overlapping transfers ends, and not once
    // for each.
    EXPECT_EQ(fakewin::IdleCount(), 1);
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_FALSE(SawStatus(kNotSent));
    EXPECT_TRUE(fakewin::Boxes().empty());
    ExpectReleased();
    peer::Close(first);
    peer::Close(second);
}

// The connect failures no test network can bring about quickly, formatted as
// the worker formats them.
TEST(ErrorHints, ConnectFailuresInPlainWords) {
    struct Case {
        int error;
        std::wstring box;
    } cases[] = {
        {10065, L"Connect error 10065\nThe address cannot be reached from this network."},
        {10060,
         L"Connect error 10060\nNo answer: the address may be wrong or a firewall blocks port "
         L"2904."},
        {10022, L"Connect error 10022\nThat is not the address of a computer: check what you "
                L"typed."},
        {10054, L"Connect error 10054\n"}, // no plainer words: the number alone
    };
    for (const Case& c : cases) {
        WCHAR text[512];
        std::swprintf(text, 512, L"Connect error %d\n", c.error);
        AppendErrorHint(text, 512, ConnectErrorHint(c.error));
        EXPECT_EQ(text, c.box);
    }
    // A line that does not fit whole is left out rather than cut.
    WCHAR small[40] = L"Connect error 10061\n";
    AppendErrorHint(small, 40, ConnectErrorHint(10061));
    EXPECT_STREQ(small, L"Connect error 10061\n");
}

// A listener whose queue is full drops further connection requests, so a
// connect to it waits for an answer that does not come.
class SendToSilentAddress : public Send {
  protected:
    // The listener is a member, so it is already listening here. The one connection made now is
    // never accepted and fills the queue; it has to be in place before a test starts the worker,
    // whose own connect would otherwise be answered.
    void SetUp() override {
        Send::SetUp();
        ASSERT_TRUE(listener.ok());
        queued = peer::Connect();
        ASSERT_GE(queued, 0);
        WriteFile(dir.path() + "f.bin", "data");
        fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "f.bin"));
    }
    // The override outlives the fixture, so it is taken back here for tests that expect the usual
    // limit.
    void TearDown() override {
        SetConnectLimitOverride(0);
        peer::Close(queued);
    }

    // The worker waits for its connect's answer, saying so.
    void WaitUntilConnecting() {
        // A thread asleep in poll shows that the connect is under way and unanswered. Tests call
        // this before they cancel or wait for the limit, so that neither can come before the
        // connect.
        ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(SYS_poll));
        EXPECT_EQ(fakewin::Text(IDC_STATUS), L"Connecting");
        EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
    }

    peer::Listener listener{2904, 0, 0};
    int queued = -1;
};

TEST_F(SendToSilentAddress, ConnectGivesUpAfterItsLimit) {
    // The limit (15 s) made short.
    SetConnectLimitOverride(300);
    Start();
    WaitUntilConnecting();
    ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
    // Giving up at the worker's own limit is reported as 10060, WSAETIMEDOUT, the number a timeout
    // from the system would have, and so with the same hint.
    EXPECT_EQ(fakewin::Boxes(),
              std::vector<std::wstring>{
                  L"Connect error 10060\nNo answer: the address may be wrong or a firewall "
                  L"blocks port 2904."});
    EXPECT_EQ(fakewin::StatusTexts(), (std::vector<std::wstring>{L"Connecting", kNotSent}));
    ExpectReleased();
}

// The limit is left as it is, so the connect is still waiting when Stop comes. A canceled connect
// ends with "Canceled." in place of "File not sent." and explains nothing in a box.
TEST_F(SendToSilentAddress, StopWhileConnectingShowsNoBox) {
    Start();
    WaitUntilConnecting();
    CancelTransfers();
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    EXPECT_EQ(fakewin::StatusTexts(), (std::vector<std::wstring>{L"Connecting", L"Canceled."}));
    EXPECT_TRUE(fakewin::Boxes().empty());
    ExpectReleased();
}

TEST_F(SendToNamedHost, StopDuringTheLookupEndsAtOnceAndDropsItsAnswer) {
    // A name server that does not answer yet; then one that finds nothing.
    NetTestHoldLookups(true);
    WriteFile(dir.path() + "ok.txt", "data");
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "ok.txt"));
    fakewin::SetText(IDC_RECIPIENT_IP, L"nosuch.invalid");
    Start();
    // A count of 1 means the worker's lookup has begun and is being held, so Stop arrives in the
    // middle of it.
    ASSERT_TRUE(fakewin::WaitFor([] { return NetTestHeldLookups() == 1; }));
    EXPECT_EQ(fakewin::Text(IDC_STATUS), L"Connecting");
    CancelTransfers();
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    // Checked while the lookup is still held: the transfer must end and release its socket layer
    // without waiting for the answer.
    ExpectReleased();
    // The lookup ends later; nobody shows what it found.
    NetTestHoldLookups(false);
    // The boxes are looked at only after the lookup has ended, as before that a late answer could
    // not have shown one yet.
    ASSERT_TRUE(fakewin::WaitFor([] { return NetTestHeldLookups() == 0; }));
    EXPECT_TRUE(fakewin::Boxes().empty());
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
}

// How a receiver ends after it has read to the sender's end.
enum class ReceiverEnd { Close, Reset, Hold, Stop };

const std::wstring kWaiting = L"Waiting for the receiver";
const std::wstring kStalled = L"Sending (waiting for the receiver)";

// Every byte leaves before the receiver ends, and its end decides.
TEST_F(Send, FileSentOnlyOnceTheReceiverHasKeptItAndClosed) {
    struct Case {
        const char* what;
        size_t size;
        bool slowReader;
        ReceiverEnd end;
        std::wstring verdict;
        std::wstring box;
    } cases[] = {
        {"closes late", 100001, false, ReceiverEnd::Close, kSent, L""},
        {"reads slowly, then closes", 300000, true, ReceiverEnd::Close, kSent, L""},
        // A receiver that could not store the file resets the connection.
        {"resets after reading everything", 100001, false, ReceiverEnd::Reset, kNotSent,
         L"The receiver did not keep the file: it refused it or could not store it."},
        {"resets after a file of one read", 6, false, ReceiverEnd::Reset, kNotSent,
         L"The receiver did not keep the file: it refused it or could not store it."},
        {"keeps the connection open after taking every byte", 5000, false, ReceiverEnd::Hold,
         kNotSent, L"The receiver did not confirm that it has the whole file."},
        {"Stop while waiting", 5000, false, ReceiverEnd::Stop, L"Canceled.", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The wait for the close (30 s) made short for the one that never
        // closes; the others take their time, however busy the machine.
        ChangeTestLimits([&](TransferLimits& l) {
            l.sendCloseWaitMs =
                c.end == ReceiverEnd::Hold ? 300 : PROGRAM_TRANSFER_LIMITS.sendCloseWaitMs;
        });
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
        const std::string data = Pattern(c.size, 7);
        WriteFile(dir.path() + "f.bin", data);
        peer::Listener listener(2904, c.slowReader ? 4096 : 0);
        fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "f.bin"));
        Start();
        int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        // Up to the sender's end, which it marks before it waits.
        std::string got;
        for (;;) {
            std::string more = peer::ReadSome(fd, c.slowReader ? 1000 : 65536);
            if (more.empty())
                break;
            got += more;
            EXPECT_EQ(fakewin::Text(IDC_STATUS).rfind(L"File", 0), std::wstring::npos);
        }
        EXPECT_TRUE(got == Header("f.bin", (int64_t)c.size) + data) << got.size();
        if (c.end != ReceiverEnd::Hold) {
            // Every byte is here, yet the sender waits for the close, and
            // says so under a full bar.
            ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(SYS_recvfrom));
            EXPECT_FALSE(SawStatus(kSent));
            EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
            EXPECT_EQ(fakewin::Text(IDC_STATUS), kWaiting);
            EXPECT_EQ(fakewin::Position(), 100);
        }
        if (c.end == ReceiverEnd::Close)
            peer::Close(fd);
        else if (c.end == ReceiverEnd::Reset)
            peer::Reset(fd);
        else if (c.end == ReceiverEnd::Stop)
            CancelTransfers();
        ASSERT_TRUE(WaitForEnd(c.verdict, c.box));
        EXPECT_EQ(fakewin::StatusTexts().back(), c.verdict);
        EXPECT_EQ(fakewin::Boxes(),
                  c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box});
        // What left is all of it, but after Stop.
        EXPECT_EQ(fakewin::Position(), c.end == ReceiverEnd::Stop ? 0 : 100);
        ExpectReleased();
        if (c.end == ReceiverEnd::Hold || c.end == ReceiverEnd::Stop)
            peer::Close(fd);
    }
}

// Reads of a receiver that takes part of a large file: at most `bytes`.
std::string ReadUpTo(int fd, size_t bytes) {
    std::string got;
    while (got.size() < bytes) {
        std::string more = peer::ReadSome(fd, bytes - got.size());
        if (more.empty())
            break;
        got += more;
    }
    return got;
}

// A receiver that resets in the middle of the file: the bar shows what it
// took, which is far from all.
TEST_F(Send, ResetInTheMiddleOfTheFileIsNotSent) {
    const size_t size = 32 << 20, read = 1 << 20;
    WriteFile(dir.path() + "big.bin", Pattern(size, 3));
    peer::Listener listener(2904, 4096);
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "big.bin"));
    Start();
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ReadUpTo(fd, read).size(), read);
    peer::Reset(fd);
    ASSERT_TRUE(WaitForEnd(kNotSent));
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{
                                    L"The connection broke off before the whole file was sent."});
    EXPECT_FALSE(SawStatus(kWaiting));
    // What the receiver's small buffer held besides what it read, at most.
    EXPECT_LE(fakewin::Position(), (int)((read + (256 << 10)) * 100 / size));
    ExpectReleased();
}

// A receiver that stops reading: the line says so once nothing has left for
// the notice time, and the send ends as not sent at the stall limit.
TEST_F(Send, StalledReceiverIsToldAndEnded) {
    struct Case {
        const char* what;
        size_t size, read;
    } cases[] = {
        {"stops in the middle of a large file", 32 << 20, 300000},
        // Everything may leave this computer before the stall is seen: the
        // bytes that sit unacknowledged still count as not taken.
        {"takes nothing of a small file", 400000, 0},
    };
    ChangeTestLimits([](TransferLimits& l) {
        l.sendNoticeMs = 200;
        l.sendStallMs = 3000;
        l.sendCloseWaitMs = 300;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
        WriteFile(dir.path() + "f.bin", Pattern(c.size, 5));
        peer::Listener listener(2904, 4096);
        fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "f.bin"));
        Start();
        int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(ReadUpTo(fd, c.read).size(), c.read);
        ASSERT_TRUE(WaitForEnd(kNotSent, L"The receiver stopped taking the file."));
        const std::vector<std::wstring> texts = fakewin::StatusTexts();
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), kStalled) != texts.end() ||
                    std::find(texts.begin(), texts.end(), kWaiting) != texts.end());
        EXPECT_EQ(texts.back(), kNotSent);
        EXPECT_LE(fakewin::Position(), (int)((c.read + (256 << 10)) * 100 / c.size));
        ExpectReleased();
        peer::Close(fd);
    }
}

// A receiver that pauses past the notice and reads on is not ended; one that
// reads the data only after the wait for a close would be over (a receiver
// that asks its user first) is not either: that wait counts only once it
// has every byte.
TEST_F(Send, ReceiverThatPausesAndReadsOnGetsTheFile) {
    struct Case {
        const char* what;
        size_t size, readFirst;
        std::wstring pauseText;
    } cases[] = {
        {"pauses in the middle", 32 << 20, 300000, kStalled},
        {"reads nothing until past the close wait", 12288, 0, kWaiting},
    };
    ChangeTestLimits([](TransferLimits& l) {
        l.sendNoticeMs = 200;
        l.sendCloseWaitMs = 300;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
        const std::string data = Pattern(c.size, 9);
        WriteFile(dir.path() + "f.bin", data);
        peer::Listener listener(2904, 4096);
        fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "f.bin"));
        Start();
        int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        std::string got = ReadUpTo(fd, c.readFirst);
        ASSERT_TRUE(fakewin::WaitFor([&] {
            return fakewin::Text(IDC_STATUS) == kStalled || fakewin::Text(IDC_STATUS) == kWaiting;
        }));
        // Longer than the wait for a close: nothing may end meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        EXPECT_FALSE(SawStatus(kNotSent));
        got += peer::ReadAll(fd);
        peer::Close(fd);
        ASSERT_TRUE(WaitForEnd(kSent));
        EXPECT_TRUE(got == Header("f.bin", (int64_t)c.size) + data) << got.size();
        EXPECT_TRUE(SawStatus(c.pauseText));
        EXPECT_TRUE(fakewin::Boxes().empty());
        ExpectReleased();
    }
}

// The send takes its recipient at the press: the field is read-only while it
// runs, and what it shows meanwhile changes nothing.
TEST_F(Send, RecipientIsTakenAtThePressAndReadOnlyMeanwhile) {
    WriteFile(dir.path() + "f.bin", Pattern(32 << 20, 4));
    peer::Listener listener(2904, 4096);
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "f.bin"));
    Start();
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fakewin::ReadOnly(IDC_RECIPIENT_IP));
    EXPECT_TRUE(SendRunning());
    fakewin::SetText(IDC_RECIPIENT_IP, L"19");
    fakewin::SetText(IDC_FILE_PATH, L"");
    std::string got = peer::ReadAll(fd);
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kSent));
    EXPECT_EQ(got.size(), Header("f.bin", 32 << 20).size() + (32 << 20));
    EXPECT_FALSE(fakewin::ReadOnly(IDC_RECIPIENT_IP));
    EXPECT_FALSE(SendRunning());
}

} // namespace
