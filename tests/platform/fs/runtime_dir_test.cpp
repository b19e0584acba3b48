// SPDX-License-Identifier: MIT
// The user's runtime directory: XDG_RUNTIME_DIR, else a private one of the
// user's own, never one that others could reach or plant.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/host_dirs.h"

namespace {

class RuntimeDirectory : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zaprel-rt-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root = pattern;
        unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        own = root + "/cache/zaprel-runtime";
    }
    void TearDown() override {
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
    }

    static mode_t ModeOf(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
    }

    std::string root;
    std::string own;
};

TEST_F(RuntimeDirectory, TheSessionsOneWhenSet) {
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    EXPECT_EQ(root, UserRuntimeDirectory());
    // One that does not exist is no directory to use.
    setenv("XDG_RUNTIME_DIR", (root + "/gone").c_str(), 1);
    EXPECT_EQ(own, UserRuntimeDirectory());
}

TEST_F(RuntimeDirectory, WithoutOneAPrivateDirectoryOfTheUsersOwn) {
    EXPECT_EQ(own, UserRuntimeDirectory());
    EXPECT_TRUE(S_ISDIR(ModeOf(own)));
    EXPECT_EQ(0700u, ModeOf(own) & 0777);
    // Opened up by hand, it is closed again.
    ASSERT_EQ(0, chmod(own.c_str(), 0777));
    EXPECT_EQ(own, UserRuntimeDirectory());
    EXPECT_EQ(0700u, ModeOf(own) & 0777);
}

TEST_F(RuntimeDirectory, PlantedOnesAreNotUsed) {
    ASSERT_EQ(0, mkdir((root + "/cache").c_str(), 0700));
    ASSERT_EQ(0, mkdir((root + "/elsewhere").c_str(), 0777));
    // A link to a directory somebody else chose.
    ASSERT_EQ(0, symlink((root + "/elsewhere").c_str(), own.c_str()));
    EXPECT_EQ("", UserRuntimeDirectory());
    ASSERT_EQ(0, unlink(own.c_str()));
    // A directory of another user's.
    if (geteuid() == 0) {
        ASSERT_EQ(0, mkdir(own.c_str(), 0700));
        ASSERT_EQ(0, chown(own.c_str(), 65534, 65534));
        EXPECT_EQ("", UserRuntimeDirectory());
    }
}

} // namespace
