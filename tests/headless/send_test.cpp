// SPDX-License-Identifier: MIT
// zaprel send as a script or a person at a terminal runs it: the real
// program with no display, sending to a receiver of its own, to nc, to
// nothing, and to a receiver that never answers.
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

#include "tests/headless/program.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"

using headlesstest::Program;
using headlesstest::WithoutTime;

namespace {

struct Files {
    TempDir dir;
    std::string a = dir.path() + "a.bin", b = dir.path() + "b.bin";
    std::string aBytes = Pattern(100000, 1), bBytes = Pattern(3000, 2);
    Files() {
        WriteFile(a, aBytes);
        WriteFile(b, bBytes);
    }
};

// To this program: each file arrives whole under its name, each is a line on
// standard output, and the status is 0; nothing else is said.
TEST(HeadlessSend, ToThisProgramEveryFileArrives) {
    Files files;
    TempDir store;
    Program receiver({"receive", "--store", store.path()});
    ASSERT_TRUE(receiver.waitForError("zaprel: Server running\n"));
    headlesstest::Finished sent = headlesstest::RunToEnd({"send", "127.0.0.1", files.a, files.b});
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.err, "");
    const std::vector<std::string> lines = headlesstest::Lines(sent.out);
    ASSERT_EQ(lines.size(), 2u) << sent.out;
    EXPECT_EQ(WithoutTime(lines[0]), "sent a.bin, 97.7 KiB, to 127.0.0.1 in T s");
    EXPECT_EQ(WithoutTime(lines[1]), "sent b.bin, 2.9 KiB, to 127.0.0.1 in T s");
    EXPECT_TRUE(ReadFile(store.path() + "a.bin") == files.aBytes);
    EXPECT_TRUE(ReadFile(store.path() + "b.bin") == files.bBytes);
    ASSERT_TRUE(receiver.waitForLines(2));
}

// To nc -l, which closes once the stream has ended: the header and the bytes,
// as the window sends them.
TEST(HeadlessSend, ToNetcatTheHeaderAndTheBytes) {
    if (std::system("command -v nc >/dev/null") != 0)
        GTEST_SKIP() << "nc (netcat-openbsd) is not installed";
    Files files;
    const std::string out = files.dir.path() + "nc.out";
    const std::string command = "nc -l 127.0.0.1 2904 </dev/null >'" + out + "' &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(headlesstest::WaitUntil([] { return headlesstest::Listening(2904); }));
    headlesstest::Finished sent = headlesstest::RunToEnd({"send", "127.0.0.1", files.b});
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(WithoutTime(sent.out), "sent b.bin, 2.9 KiB, to 127.0.0.1 in T s\n");
    EXPECT_TRUE(ReadFile(out) == Header("b.bin", 3000) + files.bBytes);
}

// Each file that is not sent is named with its reason on standard error; the
// others go; the status is 1 when any did not.
TEST(HeadlessSend, EachFileNotSentIsNamedWithItsReason) {
    Files files;
    const std::string missing = files.dir.path() + "missing.bin";
    const std::string empty = files.dir.path() + "empty.bin";
    WriteFile(empty, "");
    struct Case {
        const char* what;
        bool receiverRuns;
        std::vector<std::string> arguments;
        std::vector<std::string> out, err;
    } cases[] = {
        {"one of several failing",
         true,
         {"send", "127.0.0.1", files.a, missing, empty, files.b},
         {"sent a.bin, 97.7 KiB, to 127.0.0.1 in T s", "sent b.bin, 2.9 KiB, to 127.0.0.1 in T s"},
         {"not sent: " + missing + " does not exist",
          "not sent: empty.bin to 127.0.0.1: File is empty!"}},
        {"nothing listens",
         false,
         {"send", "127.0.0.1", files.a},
         {},
         {"not sent: a.bin to 127.0.0.1: Connect error 10061: Nothing is listening at that "
          "address: is Zaprel running there?"}},
        {"no computer of that name",
         false,
         {"send", "nosuch.invalid", files.a, files.b},
         {},
         {"not sent: a.bin to nosuch.invalid: No computer of that name was found.",
          "not sent: b.bin to nosuch.invalid: No computer of that name was found."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir store;
        std::unique_ptr<Program> receiver;
        if (c.receiverRuns) {
            receiver = std::make_unique<Program>(
                std::vector<std::string>{"receive", "--store", store.path()});
            ASSERT_TRUE(receiver->waitForError("zaprel: Server running\n"));
        }
        headlesstest::Finished sent = headlesstest::RunToEnd(c.arguments);
        EXPECT_EQ(sent.status, 1);
        std::vector<std::string> out;
        for (const std::string& line : headlesstest::Lines(sent.out))
            out.push_back(WithoutTime(line));
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(headlesstest::Lines(sent.err), c.err);
    }
}

// A receiver that takes the bytes and never answers holds the send until
// Ctrl+C, which stops the file that goes and every one after it.
TEST(HeadlessSend, CtrlCStopsASendThatWaitsForItsReceiver) {
    Files files;
    peer::Listener silent;
    ASSERT_TRUE(silent.ok());
    Program sender({"send", "127.0.0.1", files.a, files.b});
    int fd = silent.Accept();
    ASSERT_GE(fd, 0);
    // Everything of the first file is here; the receiver says nothing.
    std::string taken;
    const std::string whole = Header("a.bin", 100000) + files.aBytes;
    while (taken.size() < whole.size()) {
        std::string some = peer::ReadSome(fd, 65536);
        ASSERT_FALSE(some.empty());
        taken += some;
    }
    sender.signal(SIGINT);
    EXPECT_EQ(sender.wait(), 1);
    EXPECT_EQ(sender.output(), "");
    EXPECT_EQ(headlesstest::Lines(sender.error()),
              (std::vector<std::string>{"not sent: a.bin to 127.0.0.1: stopped",
                                        "not sent: b.bin to 127.0.0.1: stopped"}));
    peer::Close(fd);
}

// On a terminal the file that goes shows one line, redrawn in place, with
// how far it is, how fast it goes and how long it has left; it is gone once
// the file has gone, and the result line stands alone.
TEST(HeadlessSend, OnATerminalAProgressLineIsRedrawnInPlace) {
    // More than the system takes into its buffers at once.
    TempDir dir;
    const std::string path = dir.path() + "a.bin", bytes = Pattern(16 << 20);
    WriteFile(path, bytes);
    peer::Listener slow(2904, 65536);
    ASSERT_TRUE(slow.ok());
    headlesstest::Options terminal;
    terminal.terminalColumns = 60;
    Program sender({"send", "127.0.0.1", path}, terminal);
    int fd = slow.Accept();
    ASSERT_GE(fd, 0);
    // A receiver that takes its bytes at a pace until the line shows twice.
    std::string taken;
    ASSERT_TRUE(headlesstest::WaitUntil([&] {
        taken += peer::ReadSome(fd, 65536);
        const std::string shown = sender.error();
        return shown.find('\r') != shown.rfind('\r');
    }));
    const size_t whole = Header("a.bin", 16 << 20).size() + bytes.size();
    while (taken.size() < whole) {
        std::string some = peer::ReadSome(fd, 1 << 20);
        ASSERT_FALSE(some.empty());
        taken += some;
    }
    EXPECT_TRUE(taken == Header("a.bin", 16 << 20) + bytes);
    peer::Close(fd);
    EXPECT_EQ(sender.wait(), 0);
    const std::string shown = sender.error();
    // Each drawing starts at the line's start and fits the terminal's width
    // (the last column would wrap it); the last one is wiped out.
    ASSERT_EQ(shown.front(), '\r') << shown;
    size_t drawings = 0;
    for (size_t at = 0; at < shown.size();) {
        size_t next = shown.find('\r', at + 1);
        const std::string drawing =
            shown.substr(at + 1, (next == std::string::npos ? shown.size() : next) - at - 1);
        EXPECT_LE(drawing.size(), 59u) << drawing;
        if (drawing.find_first_not_of(' ') != std::string::npos) {
            ++drawings;
            EXPECT_EQ(drawing.rfind("a.bin ", 0), 0u) << drawing;
            EXPECT_NE(drawing.find("%  "), std::string::npos) << drawing;
            EXPECT_NE(drawing.find(" left"), std::string::npos) << drawing;
        }
        at = next == std::string::npos ? shown.size() : next;
    }
    EXPECT_GE(drawings, 2u);
    EXPECT_EQ(shown.back(), '\r');
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "nothing but the progress line there";
    EXPECT_EQ(WithoutTime(sender.output()), "sent a.bin, 16.0 MiB, to 127.0.0.1 in T s\n");
}

} // namespace

namespace {

// Without a display, a wrong command line of a mode is one line and status
// 2, and each mode's --help is the usage.
TEST(HeadlessCommandLine, WrongIsOneLineAndStatusTwo) {
    const std::string usage = "; zaprel --help shows the usage\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"receive", "--from", "beta"},
         "zaprel: --from takes an IPv4 address such as 192.0.2.7, not beta" + usage},
        {{"send", "beta"}, "zaprel: send needs a host and at least one file" + usage},
        {{"nearby", "--wait", "x"},
         "zaprel: --wait takes a number of seconds from 0 to 3600, not x" + usage},
    };
    for (const Case& c : cases) {
        headlesstest::Finished run = headlesstest::RunToEnd(c.arguments);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    headlesstest::Finished help = headlesstest::RunToEnd({"send", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("       zaprel send HOST FILE...\n"), std::string::npos) << help.out;
}

} // namespace
