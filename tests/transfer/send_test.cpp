// The send worker against scripted receivers.
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "app/status.h"
#include "platform/net/net_testing.h"
#include "platform/net/winsock.h"
#include "res/resource.h"
#include "tests/support/test_support.h"
#include "tests/transfer/fake_window.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/worker_support.h"
#include "transfer/send.h"

namespace {

const std::wstring kSent = L"File sent.";
const std::wstring kNotSent = L"File not sent.";

class Send : public testing::Test {
  protected:
    void SetUp() override {
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
    }

    void Start() { ASSERT_NE(CreateThread(nullptr, 0, SendThread, nullptr, 0, nullptr), nullptr); }

    // Sends the file at path and gives what the receiver read.
    std::string SendToListener(const std::string& path) {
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
        EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
        EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
        EXPECT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 0; }));
        EXPECT_TRUE(fakewin::WaitFor([] { return SocketLayerStartCount() == 0; }));
        EXPECT_EQ(g_sockSend.load(), (SOCKET)0);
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
        EXPECT_EQ(fakewin::StatusTexts(), (std::vector<std::wstring>{L"Sending", kSent}));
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
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    peer::Listener listener;
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "big.img"));
    Start();
    int in = listener.Accept();
    ASSERT_GE(in, 0);
    const std::string header = Header("big.img", size);
    std::string head;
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

TEST_F(Send, RecipientAsHostNameOrCutToFifteenCharacters) {
    struct Case {
        const wchar_t* recipient;
    } cases[] = {
        {L"localhost"},
        // Cut to its first 15 characters this is 127.0.0.1; whole, its last
        // part "0019" is no octal number.
        {L"127.000.000.0019"},
    };
    WriteFile(dir.path() + "a.txt", "hello");
    for (const Case& c : cases) {
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, c.recipient);
        std::string got = SendToListener(dir.path() + "a.txt");
        ASSERT_TRUE(WaitForEnd(kSent));
        EXPECT_EQ(got, Header("a.txt", 5) + "hello");
    }
}

TEST_F(Send, ChecksAndErrorsShowABoxAndMakeNoConnection) {
    WriteFile(dir.path() + "empty", "");
    WriteFile(dir.path() + "ok.txt", "data");
    const std::wstring longName = DevicePath(dir.path()) + std::wstring(260, L'n');
    const std::wstring tooLongPath = DevicePath(dir.path()) + std::wstring(260, L'p');
    struct Case {
        const char* what;
        std::wstring file;
        std::wstring recipient;
        std::wstring box;
    } cases[] = {
        {"no file chosen", L"", L"127.0.0.1", L"You must choose file."},
        {"empty file", DevicePath(dir.path() + "empty"), L"127.0.0.1", L"File is empty!"},
        {"missing file", DevicePath(dir.path() + "missing"), L"127.0.0.1",
         L"File is not readable."},
        {"a directory", DevicePath(dir.path()), L"127.0.0.1", L"File is not readable."},
        {"path longer than a path holds", tooLongPath, L"127.0.0.1", L"File is not readable."},
        {"refused connection", DevicePath(dir.path() + "ok.txt"), L"127.0.0.1",
         L"Connect error 10061\n"},
        {"empty recipient", DevicePath(dir.path() + "ok.txt"), L"", L"Invalid address \n"},
        {"recipient that does not convert", DevicePath(dir.path() + "ok.txt"),
         L"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         L"Invalid address \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n"},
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
        // The status line and the bar keep what they showed.
        EXPECT_TRUE(fakewin::StatusTexts().empty());
        EXPECT_EQ(fakewin::Text(IDC_STATUS), L"earlier");
        ExpectReleased();
    }
}

TEST_F(Send, UnknownHostNamesTheRecipient) {
    if (!testsupport::HasOwnNetworkNamespace())
        GTEST_SKIP() << "a lookup of an unknown name outside a private network could leave "
                        "the machine";
    WriteFile(dir.path() + "ok.txt", "data");
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "ok.txt"));
    fakewin::SetText(IDC_RECIPIENT_IP, L"nosuch.invalid");
    Start();
    ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{L"Invalid address nosuch.invalid\n"});
    ExpectReleased();
}

TEST_F(Send, SocketLayerThatDoesNotStart) {
    WriteFile(dir.path() + "ok.txt", "data");
    fakewin::SetText(IDC_FILE_PATH, DevicePath(dir.path() + "ok.txt"));
    SetSocketLayerStartError(WSASYSNOTREADY);
    Start();
    ASSERT_TRUE(fakewin::WaitFor([] { return !fakewin::Boxes().empty(); }));
    SetSocketLayerStartError(0);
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
    EXPECT_TRUE(fakewin::Boxes().empty());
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
    ASSERT_TRUE(SomeThreadSleepsIn(SYS_sendto));
    EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
    CancelTransfers();
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_EQ(fakewin::Position(), 0);
    EXPECT_TRUE(fakewin::Boxes().empty());
    ExpectReleased();
    peer::Close(fd);
}

} // namespace
