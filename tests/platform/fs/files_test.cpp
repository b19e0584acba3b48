// Attributes, replacing names, hidden files and the download folder.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/fs/files.h"

namespace {

// Every folder a test makes is removed once the tests have run.
class TempDirs : public testing::Environment {
  public:
    void TearDown() override {
        std::error_code ignored;
        for (const std::string& dir : made)
            std::filesystem::remove_all(dir, ignored);
    }
    std::vector<std::string> made;
};
TempDirs* const s_tempDirs =
    static_cast<TempDirs*>(testing::AddGlobalTestEnvironment(new TempDirs));

std::string MakeTempDir() {
    char pattern[] = "/tmp/zaprel-fs-XXXXXX";
    if (!mkdtemp(pattern))
        return "/nonexistent/";
    s_tempDirs->made.push_back(pattern);
    return std::string(pattern) + "/";
}

std::wstring Device(const std::string& host) {
    std::wstring out;
    for (char c : host)
        out += c == '/' ? L'\\' : (wchar_t)(unsigned char)c;
    return out;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(FileServices, MoveReplacesTheNameNotWhatItLeadsTo) {
    const std::string dir = MakeTempDir(), outside = MakeTempDir();
    Write(outside + "victim", "keep");
    ASSERT_EQ(symlink((outside + "victim").c_str(), (dir + "soft").c_str()), 0);
    ASSERT_EQ(link((outside + "victim").c_str(), (dir + "hard").c_str()), 0);
    for (const char* name : {"soft", "hard"}) {
        SCOPED_TRACE(name);
        Write(dir + "new", name);
        ASSERT_TRUE(MoveFileExW(Device(dir + "new").c_str(), Device(dir + name).c_str(),
                                MOVEFILE_REPLACE_EXISTING));
        struct stat st;
        ASSERT_EQ(lstat((dir + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Read(dir + name), name);
        EXPECT_EQ(access((dir + "new").c_str(), F_OK), -1);
    }
    EXPECT_EQ(Read(outside + "victim"), "keep");

    // A directory at the new name is not replaced; nor is another flag taken.
    Write(dir + "new", "x");
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    EXPECT_FALSE(MoveFileExW(Device(dir + "new").c_str(), Device(dir + "sub").c_str(),
                             MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW(Device(dir + "new").c_str(), Device(dir + "other").c_str(), 0));
    EXPECT_EQ(Read(dir + "new"), "x");
}

TEST(FileServices, HiddenFilesAreNewAndUnique) {
    const std::string dir = MakeTempDir();
    WCHAR first[MAX_PATH], second[MAX_PATH];
    FILE* a = CreateHiddenFileW(Device(dir).c_str(), first, MAX_PATH);
    FILE* b = CreateHiddenFileW(Device(dir).c_str(), second, MAX_PATH);
    ASSERT_TRUE(a && b);
    EXPECT_NE(std::wstring(first), std::wstring(second));
    const std::wstring prefix = Device(dir) + L".";
    EXPECT_EQ(std::wstring(first).rfind(prefix, 0), 0u);
    // Written bytes reach the file at once.
    ASSERT_EQ(std::fwrite("abc", 1, 3, a), 3u);
    std::string host;
    for (const WCHAR* p = first; *p; ++p)
        host += *p == L'\\' ? '/' : (char)*p;
    EXPECT_EQ(Read(host), "abc");
    std::fclose(a);
    std::fclose(b);

    WCHAR small[8];
    errno = 0;
    EXPECT_EQ(CreateHiddenFileW(Device(dir).c_str(), small, 8), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(CreateHiddenFileW(Device(dir + "missing/").c_str(), first, MAX_PATH), nullptr);
    EXPECT_EQ(
        CreateHiddenFileW(Device(dir).substr(0, Device(dir).size() - 1).c_str(), first, MAX_PATH),
        nullptr);
}

TEST(FileServices, DownloadFolderAsTheUserDirsFileNamesIt) {
    const std::string home = MakeTempDir();
    const std::string config = home + ".config";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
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
        unlink((config + "/user-dirs.dirs").c_str());
        if (!c.dirs.empty())
            Write(config + "/user-dirs.dirs", c.dirs);
        WCHAR path[MAX_PATH];
        DWORD length = GetDownloadPathW(MAX_PATH, path);
        const std::wstring expected = Device(c.folder + "/");
        EXPECT_EQ(std::wstring(path, length), expected);
        struct stat st;
        EXPECT_TRUE(stat(c.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    // XDG_CONFIG_HOME moves the file along.
    ASSERT_EQ(mkdir((home + "cfg").c_str(), 0700), 0);
    Write(home + "cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/via-xdg\"\n");
    setenv("XDG_CONFIG_HOME", (home + "cfg").c_str(), 1);
    WCHAR path[MAX_PATH];
    EXPECT_EQ(std::wstring(path, GetDownloadPathW(MAX_PATH, path)), Device(home + "via-xdg/"));
    // No room: nothing.
    WCHAR small[4];
    EXPECT_EQ(GetDownloadPathW(4, small), 0u);
}

} // namespace
