// SPDX-License-Identifier: MIT
// Measuring files by their device paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/files.h"
#include "transfer/file_length.h"

namespace {

TEST(FileLength, MeasuresInSixtyFourBits) {
    TempDir dir;
    WriteFile(dir.path() + "five", "12345");
    WriteFile(dir.path() + "empty", "");
    // A sparse file of 5 GiB takes no room.
    int fd = open((dir.path() + "big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5368709120LL), 0);
    close(fd);

    EXPECT_EQ(GetFileLength(DevicePath(dir.path() + "five").c_str()), 5);
    EXPECT_EQ(GetFileLength(DevicePath(dir.path() + "empty").c_str()), 0);
    EXPECT_EQ(GetFileLength(DevicePath(dir.path() + "big").c_str()), 5368709120LL);
    EXPECT_EQ(GetFileLength(DevicePath(dir.path() + "missing").c_str()), -1);
    EXPECT_EQ(GetFileLength(DevicePath(dir.path()).c_str()), -1);
}

} // namespace
