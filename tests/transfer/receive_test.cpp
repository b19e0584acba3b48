// The receiving server and receive worker against scripted senders.
#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/testing.h"
#include "res/resource.h"
#include "shared/status.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/fail_close.h"
#include "tests/transfer/fake_window.h"
#include "tests/transfer/worker_support.h"

namespace {

const std::wstring kReceived = L"File received.";
const std::wstring kNotReceived = L"File not received.";
const std::wstring kCannotOpen = L"Cannot open file";

// The contents of the hidden files in dir: the bytes of receives still
// under way.
std::vector<std::string> Unfinished(const std::string& dir);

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

std::vector<std::string> Unfinished(const std::string& dir) {
    std::vector<std::string> contents;
    for (const std::string& name : Entries(dir))
        if (name[0] == '.')
            contents.push_back(ReadFile(dir + name));
    return contents;
}

bool HasUnfinished(const std::string& dir, const std::string& content) {
    auto all = Unfinished(dir);
    return std::find(all.begin(), all.end(), content) != all.end();
}

class Receive : public testing::Test {
  protected:
    void SetUp() override {
        StartServerOnce();
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
    }

    // One sender: connects, sends the pieces (each in a read of its own),
    // closes.
    void Deliver(const std::vector<std::string>& pieces) {
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendPieces(fd, pieces));
        peer::Close(fd);
    }

    TempDir store;
};

struct Expect {
    std::wstring status;
    std::wstring box;
    std::string file;                   // name in the store directory; empty: none
    std::optional<std::string> content; // nullopt: no file at all
};

void Check(const std::string& what, const Expect& e, const TempDir& store) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(WaitForEnd(e.status, e.box));
    // The final status is the last text; nothing raised a box unasked.
    EXPECT_EQ(fakewin::StatusTexts().back(), e.status);
    EXPECT_EQ(fakewin::Boxes(),
              e.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{e.box});
    EXPECT_EQ(fakewin::StatusTexts().front(), L"Receiving");
    if (e.status == kReceived) {
        EXPECT_EQ(fakewin::Position(), 100);
    }
    if (!e.content) {
        EXPECT_EQ(Entries(store.path()), std::vector<std::string>{});
    } else {
        EXPECT_EQ(Entries(store.path()), std::vector<std::string>{e.file});
        EXPECT_TRUE(ReadFile(store.path() + e.file) == *e.content)
            << ReadFile(store.path() + e.file).size() << " bytes";
    }
    EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
    EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
    EXPECT_TRUE(fakewin::Grayed(IDM_STOP));
    EXPECT_FALSE(fakewin::Grayed(IDM_SEND));
}

struct Case {
    const char* what;
    std::vector<std::string> pieces;
    Expect expect;
};

TEST_F(Receive, StreamsAndTheirOutcome) {
    const std::string p700 = Pattern(700), p40960 = Pattern(40960), p10 = Pattern(10);
    const std::vector<Case> cases = {
        {"whole file in one piece",
         {Header("photo.jpg", 700) + p700},
         {kReceived, L"", "photo.jpg", p700}},
        {"header in the sender's five pieces, then data",
         {"Filename:", "photo.jpg", "\nFile-size:", "700", "\n\n", p700.substr(0, 300),
          p700.substr(300)},
         {kReceived, L"", "photo.jpg", p700}},
        {"size a whole multiple of the chunk",
         {Header("m.bin", 40960), p40960.substr(0, 20480), p40960.substr(20480)},
         {kReceived, L"", "m.bin", p40960}},
        {"short stream",
         {Header("s.bin", 10) + p10.substr(0, 5)},
         {kNotReceived, L"", "s.bin.part", p10.substr(0, 5)}},
        {"longer stream", {Header("l.bin", 5) + p10}, {kNotReceived, L"", "l.bin.part", p10}},
        {"size 0", {Header("zero.bin", 0)}, {kNotReceived, L"", "zero.bin.part", ""}},
        // Cut to 32 bits the declared size would be the 700 bytes that came.
        {"size past 32 bits",
         {Header("wide.bin", (1LL << 32) + 700) + p700},
         {kNotReceived, L"", "wide.bin.part", p700}},
        {"name outside ASCII",
         {Header("\xc3\xa9t\xc3\xa9.txt", 3) + "abc"},
         {kReceived, L"", "\xc3\xa9t\xc3\xa9.txt", "abc"}},
        {"backslash directory part",
         {Header("sub\\x.txt", 3) + "abc"},
         {kReceived, L"", "x.txt", "abc"}},
        {"parent directory part",
         {Header("../x.txt", 3) + "abc"},
         {kReceived, L"", "x.txt", "abc"}},
        {"absolute name", {Header("/tmp/x.txt", 3) + "abc"}, {kReceived, L"", "x.txt", "abc"}},
        {"mixed separators",
         {Header("a/b\\..\\x.txt", 3) + "abc"},
         {kReceived, L"", "x.txt", "abc"}},
        {"no Filename line", {"File-size:3\n\nabc"}, {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name is a directory",
         {Header("sub\\", 3) + "abc"},
         {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name is a dot", {Header(".", 3) + "abc"}, {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name is two dots",
         {Header("x/..", 3) + "abc"},
         {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"name not UTF-8",
         {Header("\xff.txt", 3) + "abc"},
         {kNotReceived, kCannotOpen, "", std::nullopt}},
        {"malformed header",
         {"Filename:a\nno colon\n\nabc"},
         {kNotReceived, L"", "", std::nullopt}},
        {"a full buffer without blank line",
         {std::string(20480, 'h'), "more"},
         {kNotReceived, L"", "", std::nullopt}},
        {"connects and closes", {}, {kNotReceived, L"", "", std::nullopt}},
        {"first piece of the header, then closes",
         {"Filename:"},
         {kNotReceived, L"", "", std::nullopt}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, dir.device());
        Deliver(c.pieces);
        Check(c.what, c.expect, dir);
    }
}

TEST_F(Receive, PathLimitCountsStorePathAndName) {
    const size_t room = 259 - store.device().size();
    const std::string fits(room, 'f'), tooLong(room + 1, 'g');
    Deliver({Header(fits, 1) + "x"});
    Check("fits", {kReceived, L"", fits, "x"}, store);
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, store.device());
    Deliver({Header(tooLong, 1) + "x"});
    ASSERT_TRUE(WaitForEnd(kNotReceived, kCannotOpen));
    EXPECT_FALSE(FileExists(store.path() + tooLong));
}

TEST_F(Receive, EachChunkIsOnDiskBeforeTheNextRead) {
    // While the sender pauses, everything sent so far is already on disk.
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    const std::string data = Pattern(50000);
    ASSERT_TRUE(peer::SendAll(fd, Header("live.bin", 100000) + data.substr(0, 1000)));
    EXPECT_TRUE(
        fakewin::WaitFor([&] { return HasUnfinished(store.path(), data.substr(0, 1000)); }));
    ASSERT_TRUE(peer::SendAll(fd, data.substr(1000)));
    EXPECT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), data); }));
    EXPECT_FALSE(SawStatus(kReceived) || SawStatus(kNotReceived));
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kNotReceived));
    EXPECT_EQ(ReadFile(store.path() + "live.bin.part"), data);
}

TEST_F(Receive, StopWhileWaitingForData) {
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendAll(fd, Header("part.bin", 1000) + "first"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "first"); }));
    EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
    EXPECT_TRUE(fakewin::Enabled(IDC_STOP));
    CancelTransfers();
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_EQ(fakewin::Position(), 0);
    EXPECT_TRUE(fakewin::Boxes().empty());
    EXPECT_EQ(Entries(store.path()), std::vector<std::string>{"part.bin.part"});
    EXPECT_EQ(ReadFile(store.path() + "part.bin.part"), "first");
    EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
    EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
    peer::Close(fd);
}

TEST_F(Receive, StopReachesOnlyTheLatestOfTwoReceives) {
    int first = peer::Connect();
    ASSERT_TRUE(peer::SendAll(first, Header("one.bin", 6) + "abc"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "abc"); }));
    int second = peer::Connect();
    ASSERT_TRUE(peer::SendAll(second, Header("two.bin", 6) + "xyz"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "xyz"); }));

    CancelTransfers();
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 1; }));
    // The earlier receive still runs and completes its file, but shows no
    // final status: Stop was pressed since it started.
    ASSERT_TRUE(peer::SendAll(first, "def"));
    peer::Close(first);
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 2; }));
    EXPECT_EQ(ReadFile(store.path() + "one.bin"), "abcdef");
    EXPECT_EQ(ReadFile(store.path() + "two.bin.part"), "xyz");
    ASSERT_FALSE(fakewin::StatusTexts().empty());
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    peer::Close(second);
}

TEST_F(Receive, AnOlderReceiveThatEndsLeavesStopToTheNewerOne) {
    int older = peer::Connect();
    ASSERT_TRUE(peer::SendAll(older, Header("old.bin", 3) + "ab"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "ab"); }));
    int newer = peer::Connect();
    ASSERT_TRUE(peer::SendAll(newer, Header("new.bin", 6) + "xyz"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "xyz"); }));
    const SOCKET newest = g_sockReceive.load();
    ASSERT_NE(newest, (SOCKET)0);

    ASSERT_TRUE(peer::SendAll(older, "c"));
    peer::Close(older);
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 1; }));
    EXPECT_EQ(g_sockReceive.load(), newest);
    CancelTransfers();
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 2; }));
    ASSERT_FALSE(fakewin::StatusTexts().empty());
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_EQ(Entries(store.path()), (std::vector<std::string>{"new.bin.part", "old.bin"}));
    EXPECT_EQ(ReadFile(store.path() + "new.bin.part"), "xyz");
    peer::Close(newer);
}

// Stop must raise the flag before it closes anything: a worker that wakes
// because its socket was closed looks at the flag at once.
std::atomic<int> s_closesWithFlag{0}, s_closesWithoutFlag{0};
void NoteClose() {
    (g_bCanceled ? s_closesWithFlag : s_closesWithoutFlag)++;
}

TEST_F(Receive, StopRaisesTheFlagBeforeClosingSockets) {
    int fd = peer::Connect();
    ASSERT_TRUE(peer::SendAll(fd, Header("f.bin", 6) + "abc"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return HasUnfinished(store.path(), "abc"); }));
    g_sockSend = socket(AF_INET, SOCK_STREAM, 0);
    SetCloseSocketObserver(NoteClose);
    CancelTransfers();
    SetCloseSocketObserver(nullptr);
    // The worker, woken, may close its own handle too: also with the flag set.
    EXPECT_GE(s_closesWithFlag.load(), 2);
    EXPECT_EQ(s_closesWithoutFlag.load(), 0);
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    peer::Close(fd);
}

TEST_F(Receive, FailedCloseIsNotReceived) {
    WriteFile(store.path() + "x.txt", "older");
    FailNextWrittenFileClose();
    Deliver({Header("x.txt", 3) + "new"});
    ASSERT_TRUE(WaitForEnd(kNotReceived));
    EXPECT_TRUE(WrittenFileCloseFailed());
    EXPECT_FALSE(SawStatus(kReceived));
    EXPECT_EQ(ReadFile(store.path() + "x.txt"), "older");
    EXPECT_EQ(Entries(store.path()), (std::vector<std::string>{"x.txt", "x.txt.part"}));
}

TEST_F(Receive, ConnectionWhoseWorkerCannotStartIsClosed) {
    ASSERT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 1; })); // the listener
    FailNextThreadStarts(1);
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendAll(fd, Header("x.txt", 3) + "abc"));
    // The server closed it: the peer sees the end of the stream.
    EXPECT_EQ(peer::ReadAll(fd), "");
    peer::Close(fd);
    EXPECT_TRUE(fakewin::WaitFor([] { return OpenSocketCount() == 1; }));
    EXPECT_TRUE(Entries(store.path()).empty());
    // The next connection gets its worker.
    Deliver({Header("y.txt", 3) + "abc"});
    EXPECT_TRUE(WaitForEnd(kReceived));
}

// ---- What a peer can do, and what the user finds afterwards ----

struct Scene {
    TempDir store;
    TempDir outside;
    std::string Path(const std::string& name) const { return store.path() + name; }
};

struct Scenario {
    const char* what;
    std::function<void(Scene&)> act;
    std::wstring status;
    std::wstring box;
    // The whole store directory afterwards, name by name; nothing hidden
    // may be left.
    std::map<std::string, std::string> after;
    std::function<void(Scene&)> check;
};

void DeliverTo(const std::vector<std::string>& pieces) {
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendPieces(fd, pieces));
    peer::Close(fd);
}

// A connection holding a header and some data; the data is in the worker's
// hands (the bar has moved) when this returns.
int Started(const std::string& name, int64_t size, const std::string& data, int percent) {
    int fd = peer::Connect();
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(peer::SendAll(fd, Header(name, size) + data));
    EXPECT_TRUE(fakewin::WaitFor([&] { return fakewin::Position() == percent; }));
    return fd;
}

// A fresh window for the next delivery of the same case, store path kept.
void Again(const Scene& s) {
    fakewin::Reset();
    fakewin::SetText(IDC_STORE_PATH, s.store.device());
}

int ThreadCount() {
    return (int)Entries("/proc/self/task").size();
}

void Plant(const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes);
}

TEST(ReceiveSafety, WhatAPeerCanDo) {
    StartServerOnce();
    const std::string p400 = Pattern(400, 3), p4106 = Pattern(4106, 4);
    const std::string a = Pattern(50000, 5), b = Pattern(50000, 6);
    const std::map<std::string, std::string> none;
    const std::string rc = "echo planted >>~/.owned\n";
    const std::vector<Scenario> scenarios = {
        {"dot-file names get underscores",
         [&](Scene& s) {
             DeliverTo({Header(".bashrc", (int64_t)rc.size()) + rc});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             DeliverTo({Header("sub/..profile", 3) + "abc"});
         },
         kReceived,
         L"",
         {{"_bashrc", rc}, {"__profile", "abc"}},
         nullptr},
        {"a whole file replaces the one of its name",
         [](Scene& s) {
             Plant(s.Path("x.txt"), "an older and much longer content");
             DeliverTo({Header("x.txt", 3) + "new"});
         },
         kReceived,
         L"",
         {{"x.txt", "new"}},
         nullptr},
        {"short: the old file stays, the bytes are kept as .part",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             DeliverTo({Header("report.pdf", 1000) + p400});
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400}},
         nullptr},
        {"long: the old file stays",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             DeliverTo({Header("report.pdf", 100) + p400});
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400}},
         nullptr},
        {"reset: the old file stays",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             peer::Reset(Started("report.pdf", 1000, p400, 40));
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400}},
         nullptr},
        {"stopped: the old file stays",
         [&](Scene& s) {
             Plant(s.Path("report.pdf"), "old report");
             int fd = Started("report.pdf", 1000, p400, 40);
             CancelTransfers();
             EXPECT_TRUE(WaitForEnd(L"Canceled."));
             close(fd);
         },
         L"Canceled.",
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p400}},
         nullptr},
        {"failed write: the old file stays",
         [&](Scene& s) {
             // Writes past a file size limit fail the way a full disk does;
             // the bytes received match the declared size all the same.
             Plant(s.Path("report.pdf"), "old report");
             FileSizeLimit limit(4096);
             ASSERT_TRUE(limit.ok());
             int fd = peer::Connect();
             bool sent = fd >= 0 && peer::SendAll(fd, Header("report.pdf", 4106) + p4106);
             bool ended = sent && WaitForEnd(kNotReceived);
             limit.Lift();
             peer::Close(fd);
             EXPECT_TRUE(ended);
         },
         kNotReceived,
         L"",
         {{"report.pdf", "old report"}, {"report.pdf.part", p4106.substr(0, 4096)}},
         nullptr},
        {"an older .part gives way to the newer one",
         [&](Scene& s) {
             Plant(s.Path("x.bin.part"), "ancient bytes, and more of them");
             DeliverTo({Header("x.bin", 1000) + p400});
         },
         kNotReceived,
         L"",
         {{"x.bin.part", p400}},
         nullptr},
        {"a hard link at the name: its other name keeps the old bytes",
         [](Scene& s) {
             Plant(s.outside.path() + "victim", "keep");
             ASSERT_EQ(link((s.outside.path() + "victim").c_str(), s.Path("x.txt").c_str()), 0);
             DeliverTo({Header("x.txt", 3) + "new"});
         },
         kReceived,
         L"",
         {{"x.txt", "new"}},
         [](Scene& s) { EXPECT_EQ(ReadFile(s.outside.path() + "victim"), "keep"); }},
        {"a symbolic link or a FIFO at the name is replaced, never written through",
         [](Scene& s) {
             Plant(s.outside.path() + "victim", "keep");
             ASSERT_EQ(symlink((s.outside.path() + "victim").c_str(), s.Path("link.txt").c_str()),
                       0);
             ASSERT_EQ(mkfifo(s.Path("fifo.txt").c_str(), 0644), 0);
             DeliverTo({Header("link.txt", 3) + "new"});
             ASSERT_TRUE(WaitForEnd(kReceived));
             Again(s);
             DeliverTo({Header("fifo.txt", 3) + "new"});
         },
         kReceived,
         L"",
         {{"link.txt", "new"}, {"fifo.txt", "new"}},
         [](Scene& s) {
             EXPECT_EQ(ReadFile(s.outside.path() + "victim"), "keep");
             for (const char* name : {"link.txt", "fifo.txt"}) {
                 struct stat st;
                 ASSERT_EQ(lstat(s.Path(name).c_str(), &st), 0);
                 EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
             }
         }},
        {"a directory at the name is refused at the header",
         [](Scene& s) {
             ASSERT_EQ(mkdir(s.Path("sub.d").c_str(), 0755), 0);
             DeliverTo({Header("sub.d", 3) + "abc"});
         },
         kNotReceived,
         kCannotOpen,
         {{"sub.d", ""}},
         [](Scene& s) { EXPECT_TRUE(Entries(s.Path("sub.d")).empty()); }},
        {"a directory at the .part name is refused at the header",
         [](Scene& s) {
             ASSERT_EQ(mkdir(s.Path("x.bin.part").c_str(), 0755), 0);
             DeliverTo({Header("x.bin", 1000) + "abc"});
         },
         kNotReceived,
         kCannotOpen,
         {{"x.bin.part", ""}},
         [](Scene& s) { EXPECT_TRUE(Entries(s.Path("x.bin.part")).empty()); }},
        {"names too long for the storage, as they are or with .part, are refused at the header",
         [](Scene& s) {
             // Two bytes a character: well inside the path's characters, but
             // past the 255 bytes a host name component holds. 254 bytes
             // fit, with ".part" they do not; 258 bytes do not fit at all.
             std::string accented;
             for (int i = 0; i < 125; ++i)
                 accented += "\xc3\xa9";
             DeliverTo({Header(accented + ".bin", 1000) + "abc"});
             ASSERT_TRUE(WaitForEnd(kNotReceived, kCannotOpen));
             Again(s);
             DeliverTo({Header(accented + "\xc3\xa9\xc3\xa9" + ".bin", 3) + "abc"});
         },
         kNotReceived, kCannotOpen, none, nullptr},
        {"a store path without its final backslash",
         [](Scene& s) {
             std::wstring device = s.store.device();
             device.pop_back();
             fakewin::SetText(IDC_STORE_PATH, device);
             DeliverTo({Header("x.txt", 3) + "abc"});
         },
         kReceived,
         L"",
         {{"x.txt", "abc"}},
         nullptr},
        {"no store path: the download folder, shown in the field",
         [](Scene& s) {
             // Started from a folder of the user's, the program must not
             // store there.
             char cwd[4096];
             ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
             ASSERT_EQ(chdir(s.outside.path().c_str()), 0);
             const std::string dirs = std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
             WriteFile(dirs, "# written by a test\nXDG_DOWNLOAD_DIR=\"$HOME/Incoming files\"\n");
             fakewin::SetText(IDC_STORE_PATH, L"");
             DeliverTo({Header(".bashrc", 5) + "fresh"});
             bool ended = WaitForEnd(kReceived);
             unlink(dirs.c_str());
             ASSERT_EQ(chdir(cwd), 0);
             ASSERT_TRUE(ended);
         },
         kReceived, L"", none,
         [](Scene& s) {
             const std::string downloads = std::string(getenv("HOME")) + "/Incoming files/";
             EXPECT_EQ(ReadFile(downloads + "_bashrc"), "fresh");
             EXPECT_EQ(fakewin::Text(IDC_STORE_PATH), DevicePath(downloads));
             EXPECT_TRUE(Entries(s.outside.path()).empty());
             unlink((downloads + "_bashrc").c_str());
         }},
        {"a peer that sends nothing is let go",
         [](Scene&) {
             SetReceiveTimeoutOverride(200);
             int fd = peer::Connect();
             bool ended = WaitForEnd(kNotReceived);
             SetReceiveTimeoutOverride(0);
             EXPECT_TRUE(ended);
             peer::Close(fd);
         },
         kNotReceived, L"", none, nullptr},
        {"a peer that goes quiet during the data is let go",
         [&](Scene&) {
             SetReceiveTimeoutOverride(200);
             int fd = peer::Connect();
             EXPECT_TRUE(peer::SendAll(fd, Header("quiet.bin", 1000) + p400));
             bool ended = WaitForEnd(kNotReceived);
             SetReceiveTimeoutOverride(0);
             EXPECT_TRUE(ended);
             peer::Close(fd);
         },
         kNotReceived,
         L"",
         {{"quiet.bin.part", p400}},
         nullptr},
        {"two peers send one name at once: each file stays whole",
         [&](Scene&) {
             int first = Started("same.bin", 50000, a.substr(0, 25000), 50);
             int second = peer::Connect();
             ASSERT_TRUE(peer::SendAll(second, Header("same.bin", 50000) + b.substr(0, 25000)));
             ASSERT_TRUE(fakewin::WaitFor([] {
                 auto t = fakewin::StatusTexts();
                 return std::count(t.begin(), t.end(), L"Receiving") == 2;
             }));
             // The later one ends first; the earlier one, ending last, holds
             // the name.
             ASSERT_TRUE(peer::SendAll(second, b.substr(25000)));
             peer::Close(second);
             ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 1; }));
             ASSERT_TRUE(peer::SendAll(first, a.substr(25000)));
             peer::Close(first);
             ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 2; }));
             auto t = fakewin::StatusTexts();
             EXPECT_EQ(std::count(t.begin(), t.end(), kReceived), 2);
         },
         kReceived,
         L"",
         {{"same.bin", a}},
         nullptr},
        {"many bad names at once leave one box and one waiting thread",
         [](Scene&) {
             const int peers = 40;
             const int before = ThreadCount();
             fakewin::HoldBoxes(true);
             std::vector<int> fds;
             for (int i = 0; i < peers; ++i) {
                 int fd = peer::Connect();
                 EXPECT_TRUE(fd >= 0 && peer::SendAll(fd, "File-size:3\n\nabc"));
                 fds.push_back(fd);
             }
             bool allEnded = fakewin::WaitFor([] {
                 auto t = fakewin::StatusTexts();
                 return std::count(t.begin(), t.end(), kNotReceived) == peers &&
                        fakewin::IdleCount() >= peers;
             });
             bool fewThreads = fakewin::WaitFor([&] { return ThreadCount() <= before + 1; });
             int open = fakewin::OpenBoxCount();
             fakewin::HoldBoxes(false);
             for (int fd : fds)
                 peer::Close(fd);
             EXPECT_TRUE(allEnded);
             EXPECT_TRUE(fewThreads) << ThreadCount() - before << " threads more";
             EXPECT_EQ(open, 1);
             EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::OpenBoxCount() == 0; }));
         },
         kNotReceived, kCannotOpen, none, nullptr},
        // Last: on failure the server would be gone for the cases after it.
        {"accept failures that pass leave the server running",
         [](Scene& s) {
             const int passing[] = {ENOMEM, ENOBUFS, EPROTO,    ENETDOWN,    EHOSTUNREACH,
                                    EPERM,  ENONET,  EHOSTDOWN, ENOPROTOOPT, ENETUNREACH};
             for (int error : passing) {
                 SCOPED_TRACE(error);
                 FailNextAccepts(error, 2);
                 const std::string name = "after-" + std::to_string(error);
                 DeliverTo({Header(name, 2) + "ok"});
                 ASSERT_TRUE(fakewin::WaitFor([&] { return ReadFile(s.Path(name)) == "ok"; }));
                 ASSERT_TRUE(fakewin::WaitFor([] { return PendingAcceptFailures() == 0; }));
             }
             Again(s);
             DeliverTo({Header("last", 2) + "ok"});
         },
         kReceived,
         L"",
         {{"after-1", "ok"},
          {"after-12", "ok"},
          {"after-71", "ok"},
          {"after-100", "ok"},
          {"after-113", "ok"},
          {"after-64", "ok"},
          {"after-112", "ok"},
          {"after-92", "ok"},
          {"after-101", "ok"},
          {"after-105", "ok"},
          {"last", "ok"}},
         [](Scene&) { EXPECT_FALSE(SawStatus(L"Cannot start server")); }},
    };
    for (const Scenario& c : scenarios) {
        SCOPED_TRACE(c.what);
        Scene scene;
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, scene.store.device());
        c.act(scene);
        if (!WaitForEnd(c.status, c.box)) {
            ADD_FAILURE() << "no end with the expected status and box";
            fakewin::HoldBoxes(false);
            continue;
        }
        EXPECT_EQ(fakewin::StatusTexts().back(), c.status);
        EXPECT_EQ(fakewin::Boxes(),
                  c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box});
        std::map<std::string, std::string> found;
        for (const std::string& name : Entries(scene.store.path())) {
            // Only regular files are read: a FIFO left there would block.
            struct stat st;
            bool regular = lstat(scene.Path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
            found[name] = regular ? ReadFile(scene.Path(name)) : "";
        }
        EXPECT_TRUE(found == c.after) << found.size() << " entries";
        for (const auto& [name, bytes] : found)
            if (c.after.count(name) == 0 || c.after.at(name) != bytes)
                ADD_FAILURE() << "unexpected " << name << ": " << bytes.size() << " bytes";
        if (c.check)
            c.check(scene);
        EXPECT_TRUE(fakewin::WaitFor([] { return fakewin::Enabled(IDC_SEND); }));
    }
}

} // namespace
