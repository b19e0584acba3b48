// SPDX-License-Identifier: MIT
// File arguments become the device paths of existing regular files; the
// rest are left out, each with its reason.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/entry/command_line.h"
#include "tests/support/files.h"

namespace {

StartCommand Read(const std::vector<std::string>& arguments) {
    std::string program = "zaprel";
    std::vector<char*> argv = {program.data()};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return ReadCommandLine((int)argv.size() - 1, argv.data());
}

StartCommand Read(const std::string& argument) {
    return Read(std::vector<std::string>{argument});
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
    EXPECT_EQ(relative.files, std::vector<std::wstring>{dir.device() + L"photo.jpg"});
    StartCommand dotted = Read("./folder/../photo.jpg");
    EXPECT_EQ(dotted.files, std::vector<std::wstring>{dir.device() + L"photo.jpg"});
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
        EXPECT_TRUE(read.files.empty());
    }

    // Of several, each one that can be chosen is, in order; the others are
    // named, each in its line, and the program still starts.
    std::ofstream(dir.path() + "-dash.txt") << "bytes";
    StartCommand several =
        Read(std::vector<std::string>{"photo.jpg", "folder", "missing.jpg", "--", "-dash.txt"});
    EXPECT_EQ(several.request, StartRequest::Run);
    EXPECT_EQ(several.files, (std::vector<std::wstring>{dir.device() + L"photo.jpg",
                                                        dir.device() + L"-dash.txt"}));
    EXPECT_EQ(several.error, "zaprel: folder is a directory; only regular files can be sent\n"
                             "zaprel: missing.jpg does not exist\n");
    // None left: a wrong command line.
    EXPECT_EQ(Read(std::vector<std::string>{"folder", "missing.jpg"}).request, StartRequest::Usage);

    std::filesystem::current_path(before);
}

} // namespace
