// SPDX-License-Identifier: MIT
// zaprel receive as a person or a service manager runs it: the real program
// with no display, fed by scripted senders over loopback, its lines read
// from its standard output and error.
#include <algorithm>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "app/headless/receiver_claim.h"
#include "platform/instance/instance.h"
#include "platform/reg/registry.h"
#include "tests/headless/program.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/sender_hears.h"

using headlesstest::Program;
using headlesstest::WithoutTime;

namespace {

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of the receives under way: the store's hidden files.
bool HasUnfinished(const std::string& dir, const std::string& content) {
    for (const std::string& name : Entries(dir))
        if (name[0] == '.' && ReadFile(dir + name) == content)
            return true;
    return false;
}

// A receiver storing into store, once it listens.
std::unique_ptr<Program> StartReceiver(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"receive"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto receiver = std::make_unique<Program>(all);
    EXPECT_TRUE(receiver->waitForError("zaprel: Server running\n")) << receiver->error();
    return receiver;
}

struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string line;                   // "in T s" for the time a whole file took
    std::string file;                   // its name in the store; empty: none
    std::optional<std::string> content; // nullopt: no file at all
};

// Every stream a sender may send, each as one line on standard output: the
// window's receive, told on a terminal.
TEST(HeadlessReceive, EachStreamIsOneLine) {
    TempDir store;
    auto receiver = StartReceiver({"--store", store.path()});
    const std::string p700 = Pattern(700), p10 = Pattern(10);
    // 3.2 MiB announced, 1.1 MiB of it sent.
    const std::string big = Pattern(3355443);
    const std::string from = " from 127.0.0.1";
    const std::vector<Case> cases = {
        {"a whole file",
         {Header("photo.jpg", 700) + p700},
         "received photo.jpg, 700 bytes," + from + " in T s",
         "photo.jpg",
         p700},
        {"a whole file of MiB",
         {Header("photo.jpg", 3355443) + big},
         "received photo.jpg, 3.2 MiB," + from + " in T s",
         "photo.jpg",
         big},
        {"the header in the sender's pieces",
         {"Filename:", "h.bin", "\nFile-size:", "10", "\n\n", p10},
         "received h.bin, 10 bytes," + from + " in T s",
         "h.bin",
         p10},
        {"a short stream",
         {Header("s.bin", 10) + p10.substr(0, 5)},
         "not received: s.bin" + from +
             ": the connection ended at 5 of 10 bytes, kept as s.bin.part",
         "s.bin.part",
         p10.substr(0, 5)},
        {"a short stream of MiB",
         {Header("big.bin", 3355443) + big.substr(0, 1153434)},
         "not received: big.bin" + from +
             ": the connection ended at 1.1 of 3.2 MiB, kept as big.bin.part",
         "big.bin.part",
         big.substr(0, 1153434)},
        {"a longer stream",
         {Header("l.bin", 5) + p10},
         "not received: l.bin" + from +
             ": more than the announced 5 bytes came, kept as l.bin.part",
         "l.bin.part",
         p10.substr(0, 5)},
        {"size 0",
         {Header("zero.bin", 0)},
         "not received:" + from + ": no valid header came",
         "",
         std::nullopt},
        {"no size",
         {"Filename:n.bin\n\nabc"},
         "not received:" + from + ": no valid header came",
         "",
         std::nullopt},
        {"a malformed header",
         {"Filename:a\nno colon\n\nabc"},
         "not received:" + from + ": no valid header came",
         "",
         std::nullopt},
        {"connects and closes",
         {},
         "not received:" + from + ": no valid header came",
         "",
         std::nullopt},
        {"the largest size",
         {Header("max.bin", INT64_MAX) + "abc"},
         "not received: max.bin" + from + ": not enough free space in the store folder for 8.0 EiB",
         "",
         std::nullopt},
        {"no name",
         {"File-size:3\n\nabc"},
         "not received:" + from + ": the header names no file that can be stored",
         "",
         std::nullopt},
        {"a name outside ASCII",
         {Header("\xc3\xa9t\xc3\xa9.txt", 3) + "abc"},
         "received \xc3\xa9t\xc3\xa9.txt, 3 bytes," + from + " in T s",
         "\xc3\xa9t\xc3\xa9.txt",
         "abc"},
        {"a directory part and a control",
         {Header("../sub\\a\x1b[2Jb.txt", 3) + "abc"},
         "received a_[2Jb.txt, 3 bytes," + from + " in T s",
         "a_[2Jb.txt",
         "abc"},
        {"a hidden name",
         {Header(".profile", 3) + "abc"},
         "received _profile, 3 bytes," + from + " in T s",
         "_profile",
         "abc"},
    };
    size_t lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : Entries(store.path()))
            std::remove((store.path() + name).c_str());
        const Heard heard = DeliverAndHear(c.pieces);
        ASSERT_TRUE(receiver->waitForLines(++lines)) << receiver->output();
        EXPECT_EQ(WithoutTime(receiver->outputLines().back()), c.line);
        // The sender can tell: a close for a file kept whole, else a reset.
        EXPECT_EQ(heard, c.line.rfind("received ", 0) == 0 ? Heard::Close : Heard::Reset);
        if (c.content) {
            EXPECT_EQ(Entries(store.path()), std::vector<std::string>{c.file});
            EXPECT_TRUE(ReadFile(store.path() + c.file) == *c.content);
        } else {
            EXPECT_EQ(Entries(store.path()), std::vector<std::string>{});
        }
    }
    // A transfer's own texts stay unsaid: standard error has the program's.
    EXPECT_EQ(receiver->error(), "zaprel: receiving into " + store.path() +
                                     "\nzaprel: Server starting\nzaprel: Server running\n");
}

// SIGTERM (a logout, systemctl stop), SIGINT (Ctrl+C) and SIGHUP end it as
// Exit ends the window: each running receive keeps its bytes as NAME.part,
// and the status is 0.
TEST(HeadlessReceive, SignalsEndItAsExitDoes) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        TempDir store;
        auto receiver = StartReceiver({"--store", store.path()});
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendAll(fd, Header("part.bin", 1000) + "first"));
        ASSERT_TRUE(headlesstest::WaitUntil([&] { return HasUnfinished(store.path(), "first"); }));
        receiver->signal(number);
        EXPECT_EQ(receiver->wait(), 0);
        EXPECT_EQ(HearEnd(fd), Heard::Reset);
        EXPECT_EQ(receiver->outputLines(),
                  std::vector<std::string>{"not received: part.bin from 127.0.0.1: stopped at 5 of "
                                           "1000 bytes, kept as part.bin.part"});
        EXPECT_EQ(Entries(store.path()), std::vector<std::string>{"part.bin.part"});
        EXPECT_EQ(ReadFile(store.path() + "part.bin.part"), "first");
        peer::Close(fd);
    }
}

// What a receiver that was killed left hidden is under NAME.part once the
// next one starts, before it takes a file.
TEST(HeadlessReceive, TheNextStartRecoversWhatAKillLeft) {
    TempDir store;
    {
        auto receiver = StartReceiver({"--store", store.path()});
        int fd = peer::Connect();
        ASSERT_TRUE(peer::SendAll(fd, Header("cut.bin", 1000) + "taken"));
        ASSERT_TRUE(headlesstest::WaitUntil([&] { return HasUnfinished(store.path(), "taken"); }));
        receiver->signal(SIGKILL);
        EXPECT_EQ(receiver->wait(), 128 + SIGKILL);
        peer::Close(fd);
    }
    auto next = StartReceiver({"--store", store.path()});
    EXPECT_EQ(Entries(store.path()), std::vector<std::string>{"cut.bin.part"});
    EXPECT_EQ(ReadFile(store.path() + "cut.bin.part"), "taken");
}

// With --from only the addresses named may send; anyone else is reset at
// once, and the refusal is one line too.
TEST(HeadlessReceive, FromTakesOnlyTheAddressesNamed) {
    TempDir store;
    auto receiver =
        StartReceiver({"--store", store.path(), "--from", "127.0.0.9", "--from=127.0.0.10"});
    EXPECT_NE(receiver->error().find("zaprel: receiving into " + store.path() +
                                     " from 127.0.0.9, 127.0.0.10 only\n"),
              std::string::npos);
    struct Case {
        const char* source;
        bool taken;
    } cases[] = {
        {"127.0.0.1", false}, {"127.0.0.9", true}, {"127.0.0.10", true}, {"127.0.0.11", false}};
    size_t lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        int fd = peer::ConnectFrom(c.source);
        ASSERT_GE(fd, 0);
        const std::string name = std::string("from-") + c.source;
        // A refusal may come before the bytes go: the send then hears the
        // reset, and the read after it only the end.
        const bool sent = peer::SendAll(fd, Header(name, 3) + "abc") && peer::EndSending(fd);
        EXPECT_EQ(sent ? HearEnd(fd) : Heard::Reset, c.taken ? Heard::Close : Heard::Reset);
        peer::Close(fd);
        ASSERT_TRUE(receiver->waitForLines(++lines));
        EXPECT_EQ(WithoutTime(receiver->outputLines().back()),
                  c.taken ? "received " + name + ", 3 bytes, from " + c.source + " in T s"
                          : std::string("not received: from ") + c.source +
                                ": not among the --from addresses");
        EXPECT_EQ(FileExists(store.path() + name), c.taken);
    }
}

// One copy of a user receives: a second receiver, or one started while the
// window runs, says which holds the port and ends with 1; the receiver's own
// claim, by which a window copy tells it is there, lasts as long as it runs.
TEST(HeadlessReceive, OneReceiverPerUser) {
    TempDir store;
    {
        auto receiver = StartReceiver({"--store", store.path()});
        EXPECT_NE(OpenMutexW(SYNCHRONIZE, FALSE, RECEIVER_CLAIM_NAME), nullptr);
        headlesstest::Finished second = headlesstest::RunToEnd({"receive"});
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err,
                  "zaprel: zaprel receive already runs for this user; one receiver at a time\n");
        // The first goes on receiving.
        EXPECT_EQ(DeliverAndHear({Header("a.txt", 1) + "a"}), Heard::Close);
        receiver->signal(SIGTERM);
        EXPECT_EQ(receiver->wait(), 0);
    }
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, RECEIVER_CLAIM_NAME), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // This test's process claims the program as the window's copy does.
    HANDLE window = CreateMutexW(nullptr, TRUE, L"Zaprel");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    headlesstest::Finished beside = headlesstest::RunToEnd({"receive", "--store", store.path()});
    EXPECT_EQ(beside.status, 1);
    EXPECT_EQ(beside.err, "zaprel: Zaprel already runs for this user and receives in its window; "
                          "one receiver at a time\n");
}

void StoreSetting(const std::wstring& directory) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velstro\\Zaprel", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Directory", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(directory.c_str()),
                             (DWORD)((directory.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Files go to --store, else to the store directory chosen in the window,
// else to the download folder; a chosen one that is gone is said at start.
TEST(HeadlessReceive, StoresWhereTheUserChose) {
    TempDir given, chosen, downloads;
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    WriteFile(config + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.path() + "\"\n");
    struct Case {
        const char* what;
        std::wstring setting; // empty: none
        std::vector<std::string> arguments;
        const TempDir* where;
    } cases[] = {
        {"none chosen: the download folder", L"", {}, &downloads},
        {"chosen in the window", chosen.device(), {}, &chosen},
        {"chosen in the window, no backslash at its end",
         chosen.device().substr(0, chosen.device().size() - 1),
         {},
         &chosen},
        {"--store wins", chosen.device(), {"--store", given.path()}, &given},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((config + "/zaprel/registry").c_str());
        if (!c.setting.empty())
            StoreSetting(c.setting);
        auto receiver = StartReceiver(c.arguments);
        EXPECT_EQ(DeliverAndHear({Header("where.txt", 5) + "where"}), Heard::Close);
        EXPECT_EQ(ReadFile(c.where->path() + "where.txt"), "where");
        std::remove((c.where->path() + "where.txt").c_str());
        receiver->signal(SIGTERM);
        EXPECT_EQ(receiver->wait(), 0);
    }
    StoreSetting(chosen.device() + L"gone\\");
    headlesstest::Finished gone = headlesstest::RunToEnd({"receive"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err,
              "zaprel: " + chosen.path() +
                  "gone/ (the store directory chosen in the window) is not a directory\n");
}

} // namespace
