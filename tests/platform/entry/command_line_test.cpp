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
    // file, a folder and a path too long are refused, each with its reason in
    // one line. What a device path names still goes to the window, which
    // says it left it out; a name it cannot even name makes a wrong command.
    std::ofstream(dir.path() + "locked.jpg") << "bytes";
    std::filesystem::permissions(dir.path() + "locked.jpg", std::filesystem::perms::none);
    const std::string bad = "caf\xe9.jpg"; // Latin-1, not UTF-8
    std::ofstream(dir.path() + bad) << "bytes";
    std::string deep = ".";
    for (int i = 0; i < 3; ++i)
        std::filesystem::create_directory(deep += "/" + std::string(90, (char)('a' + i)));
    std::ofstream(deep + "/far.txt") << "x";
    struct Case {
        std::string argument, said;
        bool named;
    } refused[] = {
        {"back\\slash", "zaprel: back\\slash holds a backslash, which Zaprel's paths cannot name\n",
         false},
        {bad, "zaprel: " + bad + " is not a UTF-8 name, which Zaprel's paths need\n", false},
        {"missing.jpg", "zaprel: missing.jpg does not exist\n", true},
        {"folder", "zaprel: folder is a directory; only regular files can be sent\n", true},
        {"locked.jpg", "zaprel: locked.jpg cannot be read: Permission denied\n", true},
        {deep + "/far.txt",
         "zaprel: " + deep +
             "/far.txt has a path longer than 259 characters, more than Zaprel's paths hold\n",
         true},
    };
    for (const Case& c : refused) {
        if (c.argument == "locked.jpg" && geteuid() == 0)
            continue; // root reads every file
        StartCommand read = Read(c.argument);
        EXPECT_EQ(read.request, c.named ? StartRequest::Run : StartRequest::Usage) << c.argument;
        EXPECT_EQ(read.error, c.said);
        EXPECT_TRUE(read.files.empty());
        EXPECT_EQ(read.given.size(), c.named ? 1u : 0u) << c.argument;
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
    EXPECT_EQ(several.given, (std::vector<std::wstring>{
                                 dir.device() + L"photo.jpg", dir.device() + L"folder",
                                 dir.device() + L"missing.jpg", dir.device() + L"-dash.txt"}));
    // None left that the window could name: a wrong command line.
    EXPECT_EQ(Read(std::vector<std::string>{"folder", "missing.jpg"}).request, StartRequest::Run);
    EXPECT_EQ(Read(std::vector<std::string>{"back\\slash", ""}).request, StartRequest::Usage);

    std::filesystem::current_path(before);
}

} // namespace
