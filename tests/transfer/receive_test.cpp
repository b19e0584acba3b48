// The receiving server and receive worker against scripted senders.
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/status.h"
#include "res/resource.h"
#include "tests/transfer/fake_window.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/transfer/worker_support.h"

namespace {

const std::wstring kReceived = L"File received.";
const std::wstring kNotReceived = L"File not received.";
const std::wstring kCannotOpen = L"Cannot open file";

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
         {kNotReceived, L"", "s.bin", p10.substr(0, 5)}},
        {"longer stream", {Header("l.bin", 5) + p10}, {kNotReceived, L"", "l.bin", p10}},
        {"size 0", {Header("zero.bin", 0)}, {kNotReceived, L"", "zero.bin", ""}},
        // Cut to 32 bits the declared size would be the 700 bytes that came.
        {"size past 32 bits",
         {Header("wide.bin", (1LL << 32) + 700) + p700},
         {kNotReceived, L"", "wide.bin", p700}},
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

TEST_F(Receive, ExistingFileIsReplaced) {
    WriteFile(store.path() + "x.txt", "an older and much longer content");
    Deliver({Header("x.txt", 3) + "new"});
    Check("replaced", {kReceived, L"", "x.txt", "new"}, store);
}

TEST_F(Receive, SymlinkOrFifoAtTheTargetIsRefused) {
    TempDir outside;
    WriteFile(outside.path() + "victim", "keep");
    ASSERT_EQ(symlink((outside.path() + "victim").c_str(), (store.path() + "link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((store.path() + "fifo.txt").c_str(), 0644), 0);
    for (const char* name : {"link.txt", "fifo.txt"}) {
        fakewin::Reset();
        fakewin::SetText(IDC_STORE_PATH, store.device());
        Deliver({Header(name, 3) + "bad"});
        ASSERT_TRUE(WaitForEnd(kNotReceived, kCannotOpen)) << name;
    }
    EXPECT_EQ(ReadFile(outside.path() + "victim"), "keep");
    struct stat st;
    ASSERT_EQ(lstat((store.path() + "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Receive, EmptyStorePathStoresBesideTheWorkingDirectory) {
    fakewin::SetText(IDC_STORE_PATH, L"");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(store.path().c_str()), 0);
    Deliver({Header("here.txt", 2) + "ok"});
    bool ended = WaitForEnd(kReceived);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ReadFile(store.path() + "here.txt"), "ok");
}

TEST_F(Receive, EachChunkIsOnDiskBeforeTheNextRead) {
    // While the sender pauses, everything sent so far is already in the file.
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    const std::string data = Pattern(50000);
    ASSERT_TRUE(peer::SendAll(fd, Header("live.bin", 100000) + data.substr(0, 1000)));
    EXPECT_TRUE(
        fakewin::WaitFor([&] { return ReadFile(store.path() + "live.bin").size() == 1000; }));
    ASSERT_TRUE(peer::SendAll(fd, data.substr(1000)));
    EXPECT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "live.bin") == data; }));
    EXPECT_FALSE(SawStatus(kReceived) || SawStatus(kNotReceived));
    peer::Close(fd);
    ASSERT_TRUE(WaitForEnd(kNotReceived));
}

TEST_F(Receive, FailedWriteIsNotReceived) {
    // Writes past a file size limit fail the way a full disk does. The first
    // 4096 bytes fit; the last 10 do not, yet the bytes received then match
    // the declared size. The sender keeps its connection open: the worker
    // ends because it stops reading at the failed write.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string data = Pattern(4106);
    int fd = peer::Connect();
    bool sent = fd >= 0 && peer::SendAll(fd, Header("big.bin", 4106) + data.substr(0, 4096));
    bool fitted =
        sent && fakewin::WaitFor([&] { return ReadFile(store.path() + "big.bin").size() == 4096; });
    sent = fitted && peer::SendAll(fd, data.substr(4096));
    bool ended = sent && WaitForEnd(kNotReceived);
    setrlimit(RLIMIT_FSIZE, &old);
    peer::Close(fd);
    ASSERT_TRUE(fitted);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(SawStatus(kReceived));
    EXPECT_EQ(ReadFile(store.path() + "big.bin"), data.substr(0, 4096));
}

TEST_F(Receive, StopWhileWaitingForData) {
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendAll(fd, Header("part.bin", 1000) + "first"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "part.bin") == "first"; }));
    EXPECT_FALSE(fakewin::Enabled(IDC_SEND));
    EXPECT_TRUE(fakewin::Enabled(IDC_STOP));
    CancelTransfers();
    ASSERT_TRUE(WaitForEnd(L"Canceled."));
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    EXPECT_EQ(fakewin::Position(), 0);
    EXPECT_TRUE(fakewin::Boxes().empty());
    EXPECT_EQ(ReadFile(store.path() + "part.bin"), "first");
    EXPECT_TRUE(fakewin::Enabled(IDC_SEND));
    EXPECT_FALSE(fakewin::Enabled(IDC_STOP));
    peer::Close(fd);
}

TEST_F(Receive, StopReachesOnlyTheLatestOfTwoReceives) {
    int first = peer::Connect();
    ASSERT_TRUE(peer::SendAll(first, Header("one.bin", 6) + "abc"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "one.bin") == "abc"; }));
    int second = peer::Connect();
    ASSERT_TRUE(peer::SendAll(second, Header("two.bin", 6) + "xyz"));
    ASSERT_TRUE(fakewin::WaitFor([&] { return ReadFile(store.path() + "two.bin") == "xyz"; }));

    CancelTransfers();
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 1; }));
    // The earlier receive still runs and completes its file, but shows no
    // final status: Stop was pressed since it started.
    ASSERT_TRUE(peer::SendAll(first, "def"));
    peer::Close(first);
    ASSERT_TRUE(fakewin::WaitFor([] { return fakewin::IdleCount() == 2; }));
    EXPECT_EQ(ReadFile(store.path() + "one.bin"), "abcdef");
    EXPECT_EQ(ReadFile(store.path() + "two.bin"), "xyz");
    EXPECT_EQ(fakewin::StatusTexts().back(), L"Canceled.");
    peer::Close(second);
}

} // namespace
