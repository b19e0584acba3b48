// The one file argument becomes the device path of an existing regular file.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/entry/command_line.h"
#include "tests/support/files.h"

namespace {

StartCommand Read(const std::string& argument) {
    std::string program = "zaprel";
    std::vector<char*> argv = {program.data(), const_cast<char*>(argument.c_str()), nullptr};
    return ReadCommandLine(2, argv.data());
}

TEST(CommandLineFile, NamesAnExistingRegularFileByItsDevicePath) {
    TempDir dir;
    std::ofstream(dir.path() + "photo.jpg") << "bytes";
    std::ofstream(dir.path() + "back\\slash") << "bytes";
    std::filesystem::create_directory(dir.path() + "folder");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    StartCommand relative = Read("photo.jpg");
    EXPECT_EQ(relative.request, StartRequest::Run);
    EXPECT_EQ(relative.file, dir.device() + L"photo.jpg");
    StartCommand dotted = Read("./folder/../photo.jpg");
    EXPECT_EQ(dotted.file, dir.device() + L"photo.jpg");
    // A name a device path cannot hold, a file that cannot be read, a missing
    // file and a folder are refused, each with its reason in one line.
    std::ofstream(dir.path() + "locked.jpg") << "bytes";
    std::filesystem::permissions(dir.path() + "locked.jpg", std::filesystem::perms::none);
    const std::string bad = "caf\xe9.jpg"; // Latin-1, not UTF-8
    std::ofstream(dir.path() + bad) << "bytes";
    struct Case {
        std::string argument, said;
    } refused[] = {
        {"back\\slash",
         "zaprel: back\\slash holds a backslash, which Zaprel's paths cannot name\n"},
        {bad, "zaprel: " + bad + " is not a UTF-8 name, which Zaprel's paths need\n"},
        {"missing.jpg", "zaprel: missing.jpg does not exist\n"},
        {"folder", "zaprel: folder is a directory; only regular files can be sent\n"},
        {"locked.jpg", "zaprel: locked.jpg cannot be read: Permission denied\n"},
    };
    for (const Case& c : refused) {
        if (c.argument == "locked.jpg" && geteuid() == 0)
            continue; // root reads every file
        StartCommand read = Read(c.argument);
        EXPECT_EQ(read.request, StartRequest::Usage) << c.argument;
        EXPECT_EQ(read.error, c.said);
        EXPECT_EQ(read.file, L"");
    }

    std::filesystem::current_path(before);
}

} // namespace
