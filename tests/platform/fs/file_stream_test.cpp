// SPDX-License-Identifier: MIT
// Wide-path file streams.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/stdio.h"
#include "tests/support/files.h"

namespace {

// Opens on another thread so that an open that blocks fails the test
// instead of hanging it.
FILE* OpenBounded(const std::wstring& path, const wchar_t* mode, int* error) {
    // Capturing by reference is sound because this function leaves only after the worker has
    // finished or by ending the process, so path, mode and error outlive their use.
    auto opened = std::async(std::launch::async, [&] {
        // errno belongs to the thread that set it, so the worker copies it straight after the
        // open; read by the caller, it would be another thread's value.
        FILE* f = _wfopen(path.c_str(), mode);
        *error = errno;
        return f;
    });
    // The result is waited for with a limit before get(), which has none of its own.
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the open blocked";
        // Returning is no way out here: the destructor of a future from std::async waits for its
        // thread, so a blocked open would hang the test after all.
        std::abort();
    }
    return opened.get();
}

TEST(FileStreams, DevicePathsNameHostPaths) {
    TempDir dir;
    std::wstring path = dir.device() + L"x.txt";
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    EXPECT_EQ(ReadFile(dir.path() + "x.txt"), "abc");

    // Relative stays relative to the working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(mkdir((dir.path() + "sub").c_str(), 0755), 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The relative name is resolved during the open, so the old working directory can come back at
    // once, ahead of the check on f, and a failed open does not leave later tests in the temporary
    // folder.
    f = _wfopen(L"sub\\rel.txt", L"w");
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(dir.path() + "sub/rel.txt"));

    // Names outside ASCII arrive as UTF-8 on the host.
    f = _wfopen((dir.device() + L"\u00e9t\u00e9.txt").c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(dir.path() + "\xc3\xa9t\xc3\xa9.txt"));
}

TEST(FileStreams, WriteEmptiesAnExistingFile) {
    TempDir dir;
    WriteFile(dir.path() + "old.txt", "a much longer earlier content");
    FILE* f = _wfopen((dir.device() + L"old.txt").c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(ReadFile(dir.path() + "old.txt"), "new");
}

TEST(FileStreams, WrittenBytesReachTheSystemAtOnce) {
    // Each fwrite is in the file before it returns: ending the program
    // after it loses nothing.
    TempDir dir;
    FILE* f = _wfopen((dir.device() + L"u.bin").c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::string chunk = Pattern(1000);
    ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), f), chunk.size());
    // Read while f is still open, so a flush done by fclose cannot be what put the 1000 bytes
    // there.
    EXPECT_EQ(ReadFile(dir.path() + "u.bin"), chunk);
    std::fclose(f);
}

TEST(FileStreams, WriteRefusesWhatIsNoRegularFile) {
    TempDir dir;
    WriteFile(dir.path() + "target.txt", "keep");
    ASSERT_EQ(symlink((dir.path() + "target.txt").c_str(), (dir.path() + "link").c_str()), 0);
    ASSERT_EQ(symlink((dir.path() + "nowhere").c_str(), (dir.path() + "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir.path() + "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir.path() + "dir").c_str(), 0755), 0);

    // Both links fail with ELOOP whether or not their target exists, so the link itself is refused
    // and not what it leads to. ENXIO is what a non-blocking open for writing gives on a FIFO that
    // nobody reads.
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"link", ELOOP}, {"dangling", ELOOP}, {"fifo", ENXIO}, {"dir", EISDIR}};
    for (const Case& c : cases) {
        int error = 0;
        FILE* f = OpenBounded(DevicePath(dir.path() + c.name), L"wb", &error);
        EXPECT_EQ(f, nullptr) << c.name;
        if (f)
            std::fclose(f);
        EXPECT_EQ(error, c.error) << c.name;
    }
    // Besides failing, the opens must leave no trace: the link's target keeps its content, and the
    // dangling link's target is not created.
    EXPECT_EQ(ReadFile(dir.path() + "target.txt"), "keep");
    EXPECT_FALSE(FileExists(dir.path() + "nowhere"));

    // A FIFO with a reader opens at once; it is still refused.
    int reader = open((dir.path() + "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    // A non-blocking read end opens without waiting for a writer. With it in place ENXIO no longer
    // stops the open for writing, so the refusal has to come from a look at the file's type, hence
    // EINVAL.
    ASSERT_GE(reader, 0);
    int error = 0;
    EXPECT_EQ(OpenBounded(DevicePath(dir.path() + "fifo"), L"wb", &error), nullptr);
    EXPECT_EQ(error, EINVAL);
    close(reader);
}

TEST(FileStreams, ReadFollowsLinksButOpensOnlyRegularFiles) {
    TempDir dir;
    WriteFile(dir.path() + "data.bin", "payload");
    ASSERT_EQ(symlink((dir.path() + "data.bin").c_str(), (dir.path() + "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir.path() + "fifo").c_str(), 0644), 0);

    int error = 0;
    FILE* f = OpenBounded(DevicePath(dir.path() + "link"), L"rb", &error);
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    // Sixteen bytes are asked for and the seven of "payload" arrive; the zeroed rest of the buffer
    // ends the string for the comparison below.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 7u);
    EXPECT_STREQ(buffer, "payload");
    std::fclose(f);

    // With no writer on the FIFO, a plain blocking open for reading would wait forever, which the
    // time limit in OpenBounded turns into a failure.
    EXPECT_EQ(OpenBounded(DevicePath(dir.path() + "fifo"), L"rb", &error), nullptr);
    EXPECT_EQ(OpenBounded(DevicePath(dir.path()), L"rb", &error), nullptr);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(OpenBounded(DevicePath(dir.path() + "missing"), L"rb", &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST(FileStreams, PathsAndModesThatDoNotConvertFail) {
    TempDir dir;
    // A lone surrogate such as 0xD800 has no UTF-8 form, so its path fails with EILSEQ. The last
    // three cases have a good path and fail on the mode alone: appending, updating and an empty
    // mode are refused.
    struct Case {
        std::wstring path;
        const wchar_t* mode;
        int error;
    } cases[] = {
        {dir.device() + L"bad\xD800.txt", L"wb", EILSEQ}, {L"", L"rb", ENOENT},
        {dir.device() + L"a.txt", L"a", EINVAL},          {dir.device() + L"a.txt", L"r+", EINVAL},
        {dir.device() + L"a.txt", L"", EINVAL},
    };
    for (const Case& c : cases) {
        // Cleared each time so that the value left by the case before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(_wfopen(c.path.c_str(), c.mode), nullptr);
        EXPECT_EQ(errno, c.error);
    }
    // The refused modes were turned down before anything was created under that name.
    EXPECT_FALSE(FileExists(dir.path() + "a.txt"));
}

} // namespace
