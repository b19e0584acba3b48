// SPDX-License-Identifier: MIT
// The program without a window in the test's own process, where the test
// can shorten the transfers' limits and stand in for the nearby computers:
// a send whose receiver never confirms or stops taking the file, and the
// names of the nearby computers.
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "app/headless/headless.h"
#include "app/headless/recipient.h"
#include "platform/testing.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/test_limits.h"

namespace {

// What a call wrote on standard output and error.
struct Written {
    int status;
    std::string out, err;
};

Written Capture(const std::function<int()>& call) {
    TempDir dir;
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = dup(1), err = dup(2);
    const int o = open((dir.path() + "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open((dir.path() + "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    close(o);
    close(e);
    const int status = call();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    return {status, ReadFile(dir.path() + "out"), ReadFile(dir.path() + "err")};
}

ConsoleCommand SendCommand(const std::string& host, const std::vector<std::string>& paths) {
    ConsoleCommand command;
    command.mode = ConsoleMode::Send;
    command.host = std::wstring(host.begin(), host.end());
    for (const std::string& path : paths)
        command.files.push_back({DevicePath(path), ""});
    return command;
}

// A receiver that takes every byte and then says nothing, or takes none at
// all: either way the send ends within its limits, as not sent, with why.
TEST(HeadlessSendLimits, AReceiverThatDoesNotAnswerEndsTheSend) {
    struct Case {
        const char* what;
        bool reads;
        size_t size;
        std::string reason;
    } cases[] = {
        {"takes all, never confirms", true, 4000,
         "The receiver did not confirm that it has the whole file."},
        {"takes nothing", false, 16 << 20, "The receiver stopped taking the file."},
    };
    ChangeTestLimits([](TransferLimits& l) {
        l.sendNoticeMs = 100;
        l.sendStallMs = 400;
        l.sendCloseWaitMs = 400;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir.path() + "a.bin", Pattern(c.size));
        peer::Listener silent(2904, c.reads ? 0 : 4096);
        ASSERT_TRUE(silent.ok());
        int fd = -1;
        std::thread receiver([&] {
            fd = silent.Accept();
            if (c.reads)
                while (!peer::ReadSome(fd, 65536).empty()) {
                }
        });
        Written sent = Capture(
            [&] { return SendWithoutWindow(SendCommand("127.0.0.1", {dir.path() + "a.bin"})); });
        EXPECT_EQ(sent.status, 1);
        EXPECT_EQ(sent.out, "");
        EXPECT_EQ(sent.err, "not sent: a.bin to 127.0.0.1: " + c.reason + "\n");
        if (fd >= 0)
            shutdown(fd, SHUT_RDWR);
        receiver.join();
        peer::Close(fd);
    }
}

// `zaprel nearby` lists the other computers as the chooser does, by name,
// one "name address" a line; a name that would hide what it is shows with
// '_'. `zaprel send NAME` finds a computer by that name.
TEST(HeadlessNearby, ListsTheOtherComputersByName) {
    nearbytest::Reset();
    nearbytest::Appear(L"beta", L"192.0.2.7");
    nearbytest::Appear(L"alpha #2", L"192.0.2.8");
    nearbytest::Appear(L"this one", L"192.0.2.1", true);
    nearbytest::Appear(L"x\u202ey", L"192.0.2.9");
    nearbytest::SetState(NEARBY_SEARCHED);
    ConsoleCommand look;
    look.mode = ConsoleMode::Nearby;
    Written listed = Capture([&] { return ListNearbyComputers(look); });
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "alpha #2 192.0.2.8\nbeta 192.0.2.7\nx_y 192.0.2.9\n");
    EXPECT_EQ(listed.err, "");

    EXPECT_EQ(LookUpRecipient(L"beta"), L"192.0.2.7");
    EXPECT_EQ(LookUpRecipient(L"192.0.2.200"), L"192.0.2.200");
    EXPECT_EQ(LookUpRecipient(L"this one"), L"") << "this computer is no recipient";
    EXPECT_EQ(LookUpRecipient(L"gamma"), L"");
}

// The look ends when it has had its answers, or once the time given has
// passed, whatever it found by then; without the daemon it says so.
TEST(HeadlessNearby, HowLongItLooks) {
    ConsoleCommand look;
    look.mode = ConsoleMode::Nearby;
    struct Case {
        const char* what;
        DWORD state;
        bool waitGiven;
        DWORD waitMs;
        int status;
        std::string out, err;
    } cases[] = {
        {"--wait 0: what is known now", NEARBY_SEARCHING, true, 0, 0, "beta 192.0.2.7\n", ""},
        {"--wait 0.2 while it searches", NEARBY_SEARCHING, true, 200, 0, "beta 192.0.2.7\n", ""},
        {"no daemon", NEARBY_NO_SERVICE, false, 0, 1, "",
         "zaprel: nearby computers cannot be found: the Avahi service is not running\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nearbytest::Reset();
        nearbytest::Appear(L"beta", L"192.0.2.7");
        nearbytest::SetState(c.state);
        look.waitGiven = c.waitGiven;
        look.waitMs = c.waitMs;
        const DWORD start = GetTickCount();
        Written listed = Capture([&] { return ListNearbyComputers(look); });
        EXPECT_GE(GetTickCount() - start, c.waitMs);
        EXPECT_EQ(listed.status, c.status);
        EXPECT_EQ(listed.out, c.out);
        EXPECT_EQ(listed.err, c.err);
    }
}

} // namespace
