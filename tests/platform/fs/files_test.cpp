// SPDX-License-Identifier: MIT
// Attributes, replacing names, hidden files and the download folder.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/fs/directory.h"
#include "platform/fs/files.h"
#include "platform/testing.h"

namespace {

// Every folder a test makes is removed once the tests have run.
class TempDirs : public testing::Environment {
  public:
    // The error_code overload reports a file system error instead of throwing, so one folder that
    // cannot be removed does not keep the later ones from being tried.
    void TearDown() override {
        std::error_code ignored;
        for (const std::string& dir : made)
            std::filesystem::remove_all(dir, ignored);
    }
    std::vector<std::string> made;
};
// GoogleTest takes ownership of the environment and deletes it, so this pointer is only for adding
// to the list. Registration happens during static initialization, before the tests run.
TempDirs* const s_tempDirs =
    static_cast<TempDirs*>(testing::AddGlobalTestEnvironment(new TempDirs));

// mkdtemp writes the chosen name over the X's, so the pattern must be a writable array. The list
// keeps the path without a slash; the caller gets it with one and can append a name directly.
std::string MakeTempDir() {
    char pattern[] = "/tmp/zaprel-fs-XXXXXX";
    if (!mkdtemp(pattern))
        return "/nonexistent/";
    s_tempDirs->made.push_back(pattern);
    return std::string(pattern) + "/";
}

// Turns "/tmp/a" into "\tmp\a". Each byte becomes one wide character without decoding, which is
// enough for the ASCII paths used here; the unsigned char cast keeps a high byte from being
// sign-extended.
std::wstring Device(const std::string& host) {
    std::wstring out;
    for (char c : host)
        out += c == '/' ? L'\\' : (wchar_t)(unsigned char)c;
    return out;
}

void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before the next line runs.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
// must tell them apart also call access().
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A directory handle held for each test, closed on every way out.
struct Held {
    // The handle is null when the directory cannot be opened; the constructor does not report it,
    // so tests check the handle themselves.
    explicit Held(const std::string& dir) : handle(OpenDirectoryW(Device(dir).c_str())) {}
    ~Held() { CloseDirectory(handle); }
    HDIRECTORY handle;
};

TEST(FileServices, MoveReplacesTheNameNotWhatItLeadsTo) {
    const std::string dir = MakeTempDir(), outside = MakeTempDir();
    Held store(dir);
    ASSERT_NE(store.handle, nullptr);
    Write(outside + "victim", "keep");
    ASSERT_EQ(mkdir((outside + "victims").c_str(), 0755), 0);
    // Three names that lead outside the folder: a link to a file, a link to a directory, and a
    // second hard link to the victim's own data. A move that wrote through "soft" or "hard" would
    // change "keep", and one that followed "softdir" would put the file inside "victims".
    ASSERT_EQ(symlink((outside + "victim").c_str(), (dir + "soft").c_str()), 0);
    ASSERT_EQ(symlink((outside + "victims").c_str(), (dir + "softdir").c_str()), 0);
    ASSERT_EQ(link((outside + "victim").c_str(), (dir + "hard").c_str()), 0);
    for (const WCHAR* name : {L"soft", L"softdir", L"hard"}) {
        const std::string host(name, name + std::wcslen(name));
        SCOPED_TRACE(host);
        Write(dir + "new", host);
        ASSERT_TRUE(MoveFileAtW(store.handle, L"new", name, MOVEFILE_REPLACE_EXISTING));
        struct stat st;
        // lstat looks at the name itself. With stat, a surviving link to "victim" would also pass
        // as a regular file.
        ASSERT_EQ(lstat((dir + host).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Read(dir + host), host);
        EXPECT_EQ(access((dir + "new").c_str(), F_OK), -1);
    }
    EXPECT_EQ(Read(outside + "victim"), "keep");
    struct stat st;
    EXPECT_TRUE(stat((outside + "victims").c_str(), &st) == 0 && S_ISDIR(st.st_mode));

    // A directory at the new name is not replaced; without the flag nothing
    // is; a path where a name belongs and another flag are refused.
    Write(dir + "new", "x");
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    EXPECT_FALSE(MoveFileAtW(store.handle, L"new", L"sub", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileAtW(store.handle, L"new", L"hard", 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileAtW(store.handle, L"new", L"..\\up", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileAtW(store.handle, L"new", L"other", 2));
    // The refused moves must have no side effect: the source is still there, and "hard" still
    // holds the text the loop moved onto it.
    EXPECT_EQ(Read(dir + "new"), "x");
    EXPECT_EQ(Read(dir + "hard"), "hard");
    EXPECT_TRUE(MoveFileAtW(store.handle, L"new", L"free", 0));
    EXPECT_EQ(Read(dir + "free"), "x");

    // The handle follows the directory when it is renamed.
    const std::string moved = dir.substr(0, dir.size() - 1) + "-moved/";
    // Removed at the end like the folder it was.
    s_tempDirs->made.push_back(moved);
    ASSERT_EQ(rename(dir.c_str(), moved.c_str()), 0);
    // The path the handle was opened with no longer exists, so a move that looked the directory up
    // by path again would fail here.
    EXPECT_TRUE(MoveFileAtW(store.handle, L"free", L"after", 0));
    EXPECT_EQ(Read(moved + "after"), "x");
}

// Where the file system cannot rename without replacing, a move that must
// not replace goes by a second name: the file always ends under one name.
TEST(FileServices, AMoveByASecondNameLeavesOneName) {
    struct Case {
        const char* what;
        bool targetThere;
        int removalErrno; // of the first name, once linked
        bool moved;
        DWORD error;
    };
    const Case cases[] = {
        {"the first name goes", false, 0, true, ERROR_SUCCESS},
        {"the first name cannot go", false, EACCES, false, ERROR_ACCESS_DENIED},
        {"a file at the new name", true, 0, false, ERROR_ALREADY_EXISTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeTempDir();
        Held store(dir);
        ASSERT_NE(store.handle, nullptr);
        Write(dir + "from", "bytes");
        if (c.targetThere)
            Write(dir + "to", "there");
        FailNextRenameNoReplace(EINVAL);
        FailNextNameRemoval(c.removalErrno);
        // Clears the code left by an earlier case, so the check below sees only what this move
        // set.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MoveFileAtW(store.handle, L"from", L"to", 0), c.moved ? TRUE : FALSE);
        // Disarms the injected failure, so that one the move did not use up cannot hit a later
        // removal.
        FailNextNameRemoval(0);
        if (!c.moved) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(access((dir + "from").c_str(), F_OK) == 0, !c.moved);
        // Expects "there" when the target existed, "bytes" after a successful move, and otherwise
        // the empty string that Read gives for a missing file.
        EXPECT_EQ(Read(dir + "to"), c.targetThere ? "there" : c.moved ? "bytes" : "");
        // In the second case "to" was already linked when removing "from" failed with EACCES, so
        // the move has to take the new name back. An empty Read alone would not show that, since
        // an empty file reads the same.
        if (!c.targetThere && !c.moved) {
            EXPECT_EQ(access((dir + "to").c_str(), F_OK), -1);
        }
    }
}

TEST(FileServices, AttributesAtDoNotFollowALink) {
    const std::string dir = MakeTempDir();
    Held store(dir);
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir + "sub").c_str(), (dir + "link").c_str()), 0);
    Write(dir + "file", "x");
    EXPECT_EQ(GetFileAttributesAtW(store.handle, L"sub"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    // The link leads to a directory, yet the value must be exactly the reparse point flag, without
    // the directory flag.
    EXPECT_EQ(GetFileAttributesAtW(store.handle, L"link"), (DWORD)FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesAtW(store.handle, L"file"), (DWORD)FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesAtW(store.handle, L"none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // 300 characters exceed the 255-byte limit on a name, and the error must differ from that of a
    // name that is merely absent.
    EXPECT_EQ(GetFileAttributesAtW(store.handle, std::wstring(300, L'n').c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
}

TEST(FileServices, HiddenFilesAreNewUniqueAndHeld) {
    const std::string dir = MakeTempDir();
    Held store(dir);
    WCHAR first[300], second[300], unnamed[300];
    FILE* a = CreateHiddenFileAtW(store.handle, L"photo.jpg", first, 300);
    // Asking for the same name again while the first file is open must give a second file with a
    // different name.
    FILE* b = CreateHiddenFileAtW(store.handle, L"photo.jpg", second, 300);
    // A name that would pass 255 bytes is left out of the hidden name.
    FILE* c = CreateHiddenFileAtW(store.handle, std::wstring(250, L'n').c_str(), unnamed, 300);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(std::wstring(first), std::wstring(second));
    for (const WCHAR* name : {first, second, unnamed})
        EXPECT_EQ(std::wstring(name).rfind(HIDDEN_FILE_PREFIX, 0), 0u);
    // "-photo.jpg" is 10 characters long, so this compares the tail of the hidden name.
    EXPECT_EQ(std::wstring(first).substr(std::wcslen(first) - 10), L"-photo.jpg");
    EXPECT_EQ(std::wstring(unnamed).find(L"nnnn"), std::wstring::npos);
    // Written bytes reach the file at once.
    ASSERT_EQ(std::fwrite("abc", 1, 3, a), 3u);
    const std::string host(first, first + std::wcslen(first));
    // Read while the stream is still open and without fflush, so bytes held back in a stdio buffer
    // would show as an empty string.
    EXPECT_EQ(Read(dir + host), "abc");
    // Held while open; abandoned once closed (as when its process is gone).
    EXPECT_FALSE(IsFileAbandonedAtW(store.handle, first));
    std::fclose(a);
    EXPECT_TRUE(IsFileAbandonedAtW(store.handle, first));
    std::fclose(b);
    std::fclose(c);
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    // Neither a directory nor a missing name counts as abandoned, though no one holds either.
    EXPECT_FALSE(IsFileAbandonedAtW(store.handle, L"sub"));
    EXPECT_FALSE(IsFileAbandonedAtW(store.handle, L"none"));

    // A planted link under a chosen name is never followed, and no room fails.
    WCHAR small[8];
    // Successful calls need not reset errno, so it is cleared to make sure the value below comes
    // from this call.
    errno = 0;
    EXPECT_EQ(CreateHiddenFileAtW(store.handle, L"x", small, 8), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(CreateHiddenFileAtW(store.handle, L"a\\b", first, 300), nullptr);
    EXPECT_EQ(CreateHiddenFileAtW(nullptr, L"x", first, 300), nullptr);
    EXPECT_EQ(OpenDirectoryW(Device(dir + "missing/").c_str()), nullptr);
}

TEST(FileServices, FreeSpaceThroughAHeldDirectoryFollowsIt) {
    const std::string dir = MakeTempDir();
    Held store(dir);
    ASSERT_NE(store.handle, nullptr);
    const std::string moved = dir.substr(0, dir.size() - 1) + "-moved";
    ASSERT_EQ(rename(dir.c_str(), moved.c_str()), 0);
    ULARGE_INTEGER available, total, free;
    EXPECT_TRUE(GetDiskFreeSpaceAtW(store.handle, &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // File systems may keep blocks back for root, so the space available to the caller can be
    // smaller than the free space.
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    EXPECT_TRUE(GetDiskFreeSpaceAtW(store.handle, nullptr, nullptr, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceAtW(nullptr, &available, nullptr, nullptr));
    // Restores the name recorded in the list, under which the folder is removed at the end.
    ASSERT_EQ(rename(moved.c_str(), dir.c_str()), 0);
}

// Room set aside from an offset, while the bytes below it are written,
// occupies storage without changing the file's length; cutting the file to
// its length gives it back. Storage whose room is memory sets none aside.
TEST(FileServices, RoomSetAsideAheadOfTheBytes) {
    const std::string dir = MakeTempDir();
    Held store(dir);
    WCHAR name[300];
    FILE* file = CreateHiddenFileAtW(store.handle, L"room.bin", name, 300);
    ASSERT_NE(file, nullptr);
    const std::string path = dir + std::string(name, name + std::wcslen(name));
    // st_blocks counts units of 512 bytes whatever the file system's block size. A failed stat
    // gives -1, which fails the lower bound below.
    auto occupied = [&] {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (int64_t)st.st_blocks * 512 : -1;
    };
    const std::string bytes(100000, 'r');
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Asks for 4 MiB starting at 1 MiB, well past the 100000 bytes written so far.
    if (!ReserveFileSpace(file, 1 << 20, 4 << 20)) {
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
        std::fclose(file);
        GTEST_SKIP() << "the storage's room is memory";
    }
    // At least 100000 + 4194304 = 4294304 bytes must be occupied, although the file is still
    // 100000 long.
    EXPECT_GE(occupied(), (int64_t)bytes.size() + (4 << 20));
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // The second write must continue at byte 100000. A reservation that moved the position or
    // lengthened the file would leave something other than the 200000 expected bytes.
    EXPECT_EQ(Read(path), bytes + bytes);
    EXPECT_TRUE(ReleaseUnusedSpace(file));
    // The limit is 200000 + 65536 = 265536 bytes; the extra 64 KiB leaves room for rounding up to
    // whole blocks.
    EXPECT_LT(occupied(), 2 * (int64_t)bytes.size() + (64 << 10));
    EXPECT_TRUE(FlushFileToDisk(file));
    EXPECT_TRUE(FlushDirectoryToDisk(store.handle));
    EXPECT_FALSE(ReserveFileSpace(file, -1, 10));
    // The offset is valid by itself, but adding 10 would overflow a signed 64-bit end position.
    EXPECT_FALSE(ReserveFileSpace(file, INT64_MAX, 10));
    std::fclose(file);
}

TEST(FileServices, DownloadFolderAsTheUserDirsFileNamesIt) {
    const std::string home = MakeTempDir();
    const std::string config = home + ".config";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    // HOME is set without the trailing slash that home carries, so "$HOME/b" expands to exactly
    // home + "b".
    setenv("HOME", home.substr(0, home.size() - 1).c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    struct Case {
        const char* what;
        std::string dirs; // user-dirs.dirs, empty: no such file
        std::string folder;
    } cases[] = {
        {"no user-dirs file", "", home + "Downloads"},
        {"relative to $HOME", "XDG_DOWNLOAD_DIR=\"$HOME/Incoming files\"\n",
         home + "Incoming files"},
        {"absolute, among comments and other folders",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  "
         "XDG_DOWNLOAD_DIR=\"" +
             home + "abs-dl\"\n",
         home + "abs-dl"},
        {"${HOME} and no quotes", "XDG_DOWNLOAD_DIR=${HOME}/b\n", home + "b"},
        {"a form the file never holds", "XDG_DOWNLOAD_DIR=\"rel\"\n", home + "Downloads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's file, so a case with empty dirs really has none. On the
        // first round there is nothing to remove, and the result is ignored.
        unlink((config + "/user-dirs.dirs").c_str());
        if (!c.dirs.empty())
            Write(config + "/user-dirs.dirs", c.dirs);
        WCHAR path[MAX_PATH];
        DWORD length = GetDownloadPathW(MAX_PATH, path);
        const std::wstring expected = Device(c.folder + "/");
        // The returned length leaves out the terminator, and the path ends in a separator.
        EXPECT_EQ(std::wstring(path, length), expected);
        struct stat st;
        // Nothing in the test creates these folders, so the call itself must have made them.
        EXPECT_TRUE(stat(c.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    // XDG_CONFIG_HOME moves the file along.
    ASSERT_EQ(mkdir((home + "cfg").c_str(), 0700), 0);
    Write(home + "cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/via-xdg\"\n");
    setenv("XDG_CONFIG_HOME", (home + "cfg").c_str(), 1);
    WCHAR path[MAX_PATH];
    // The old file under .config still holds the relative form, which would give Downloads; only
    // reading the new file gives via-xdg. The call fills path before the string constructor reads
    // it.
    EXPECT_EQ(std::wstring(path, GetDownloadPathW(MAX_PATH, path)), Device(home + "via-xdg/"));
    // No room: nothing.
    WCHAR small[4];
    EXPECT_EQ(GetDownloadPathW(4, small), 0u);
}

} // namespace
