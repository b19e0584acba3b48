// SPDX-License-Identifier: MIT
// The send worker with the system copying the file bytes (sendfile) and with
// its plain read and send loop: the same bytes, chunks and verdicts either
// way.
#include <fstream>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>

#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/worker_support.h"
#include "transfer/send.h"

namespace {

const std::wstring kSent = L"File sent.";
const std::wstring kNotSent = L"File not sent.";
constexpr int64_t kChunk = 20480;

// The parameter: true when the system's copies are switched off.
class Copies : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        fakewin::Reset();
        fakewin::SetText(IDC_RECIPIENT_IP, L"127.0.0.1");
        SetKernelCopyUnavailable(GetParam());
    }
    void TearDown() override { SetKernelCopyUnavailable(false); }

    TempDir from;
};

TEST_P(Copies, SendGivesTheHeaderAndEveryByteChunkByChunk) {
    // 3 buffers and 17 bytes: the bar after each chunk shows its share.
    const int64_t size = 3 * kChunk + 17;
    const std::string data = Pattern((size_t)size, 24);
    WriteFile(from.path() + "out.bin", data);
    peer::Listener listener;
    ASSERT_TRUE(listener.ok());
    fakewin::SetText(IDC_FILE_PATH, DevicePath(from.path() + "out.bin"));
    ASSERT_TRUE(StartSendFromFields());
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    std::string got = peer::ReadAll(fd);
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kSent));
    EXPECT_TRUE(got == Header("out.bin", size) + data) << got.size();
    EXPECT_EQ(fakewin::Positions(), (std::vector<int>{0, 33, 66, 99, 100, 100}));
}

TEST_P(Copies, SendToAReceiverThatGoesAwayIsNotSent) {
    WriteFile(from.path() + "big.bin", Pattern(32 << 20, 25));
    peer::Listener listener(2904, 4096);
    fakewin::SetText(IDC_FILE_PATH, DevicePath(from.path() + "big.bin"));
    ASSERT_TRUE(StartSendFromFields());
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    // Nobody reads: the worker soon waits in the call of its kind of copy.
    ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(GetParam() ? SYS_sendto : SYS_sendfile));
    EXPECT_FALSE(peer::ReadSome(fd, 1000).empty());
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kNotSent));
    EXPECT_EQ(fakewin::Boxes(), std::vector<std::wstring>{
                                    L"The connection broke off before the whole file was sent."});
}

// The receiver counts the size the header announced: a file that grows while
// it is sent is either sent with exactly that many bytes ("File sent.") or
// not sent, never "File sent." with more bytes than announced.
TEST_P(Copies, FileThatGrowsDuringTheSendIsNeverSentLongerThanAnnounced) {
    const int64_t size = 16 << 20;
    const std::string path = from.path() + "growing.bin";
    WriteFile(path, Pattern((size_t)size, 26));
    peer::Listener listener(2904, 4096);
    fakewin::SetText(IDC_FILE_PATH, DevicePath(path));
    ASSERT_TRUE(StartSendFromFields());
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    // Nobody reads yet: the worker waits in the middle of the file.
    ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(GetParam() ? SYS_sendto : SYS_sendfile));
    std::ofstream(path, std::ios::app) << std::string(5000, 'x');
    const int64_t got = peer::CountAll(fd);
    peer::Close(fd);
    ASSERT_TRUE(fakewin::WaitFor([] { return SawStatus(kSent) || SawStatus(kNotSent); }));
    if (SawStatus(kSent)) {
        EXPECT_EQ(got, (int64_t)Header("growing.bin", size).size() + size)
            << "\"File sent.\" with other than the announced bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, Copies, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PlainLoops" : "KernelCopies";
                         });

} // namespace
