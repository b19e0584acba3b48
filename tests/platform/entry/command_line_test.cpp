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

// The modes without a window: what each was given, or the one line that says
// what is wrong with it (status 2).
using Args = std::vector<std::string>;

TEST(CommandLineModes, ReadWhatEachModeIsGiven) {
    TempDir dir;
    std::ofstream(dir.path() + "photo.jpg") << "bytes";
    const std::string store = dir.path() + "store";
    std::filesystem::create_directory(store);
    const std::string photo = dir.path() + "photo.jpg", missing = dir.path() + "missing.jpg";

    StartCommand receive =
        Read(Args{"receive", "--store", store, "--from", "192.0.2.7", "--from=192.0.2.8"});
    ASSERT_EQ(receive.request, StartRequest::Console) << receive.error;
    EXPECT_EQ(receive.console.mode, ConsoleMode::Receive);
    EXPECT_EQ(receive.console.store, dir.device() + L"store");
    EXPECT_EQ(receive.console.from, (std::vector<std::wstring>{L"192.0.2.7", L"192.0.2.8"}));
    EXPECT_TRUE(Read(Args{"receive"}).console.store.empty());

    // A file that cannot be sent is no wrong command line: it is not sent.
    StartCommand send = Read(Args{"send", "beta", photo, missing, "--", "-x"});
    ASSERT_EQ(send.request, StartRequest::Console) << send.error;
    EXPECT_EQ(send.console.mode, ConsoleMode::Send);
    EXPECT_EQ(send.console.host, L"beta");
    ASSERT_EQ(send.console.files.size(), 3u);
    EXPECT_EQ(send.console.files[0].path, dir.device() + L"photo.jpg");
    EXPECT_EQ(send.console.files[0].refused, "");
    EXPECT_EQ(send.console.files[1].refused, missing + " does not exist");
    EXPECT_EQ(send.console.files[2].refused, "-x does not exist");

    StartCommand nearby = Read(Args{"nearby", "--wait", "2.5"});
    ASSERT_EQ(nearby.request, StartRequest::Console);
    EXPECT_TRUE(nearby.console.waitGiven);
    EXPECT_EQ(nearby.console.waitMs, 2500u);
    EXPECT_FALSE(Read(Args{"nearby"}).console.waitGiven);

    for (const char* mode : {"receive", "send", "nearby"})
        EXPECT_EQ(Read(Args{mode, "--help"}).request, StartRequest::Help) << mode;
    // A file of a mode's name goes to the window after "--".
    StartCommand file = Read(Args{"--", "send"});
    EXPECT_EQ(file.request, StartRequest::Run);
    EXPECT_EQ(file.error, "zaprel: send does not exist\n");

    const std::string usage = "; zaprel --help shows the usage\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    } wrong[] = {
        {{"receive", "--store"}, "zaprel: --store needs a directory" + usage},
        {{"receive", "--store", missing}, "zaprel: " + missing + " does not exist\n"},
        {{"receive", "--store", photo}, "zaprel: " + photo + " is not a directory\n"},
        {{"receive", "--store", store, "--store", store}, "zaprel: --store is given twice" + usage},
        {{"receive", "--from", "beta"},
         "zaprel: --from takes an IPv4 address such as 192.0.2.7, not beta" + usage},
        {{"receive", "--from", "192.0.2.300"},
         "zaprel: --from takes an IPv4 address such as 192.0.2.7, not 192.0.2.300" + usage},
        {{"receive", "--from"}, "zaprel: --from takes an IPv4 address such as 192.0.2.7" + usage},
        {{"receive", "--bogus"}, "zaprel: unknown option --bogus" + usage},
        {{"receive", photo}, "zaprel: receive takes no argument " + photo + usage},
        {{"send"}, "zaprel: send needs a host and at least one file" + usage},
        {{"send", "beta"}, "zaprel: send needs a host and at least one file" + usage},
        {{"send", "", photo}, "zaprel: the host is empty" + usage},
        {{"send", std::string(254, 'h'), photo},
         "zaprel: the host name is longer than a host name can be\n"},
        {{"send", "-v", "beta", photo}, "zaprel: unknown option -v" + usage},
        {{"nearby", "--wait", "x"},
         "zaprel: --wait takes a number of seconds from 0 to 3600, not x" + usage},
        {{"nearby", "--wait", "3601"},
         "zaprel: --wait takes a number of seconds from 0 to 3600, not 3601" + usage},
        {{"nearby", "--wait", "-1"},
         "zaprel: --wait takes a number of seconds from 0 to 3600, not -1" + usage},
        {{"nearby", "beta"}, "zaprel: nearby takes no argument beta" + usage},
    };
    for (const Case& c : wrong) {
        StartCommand read = Read(c.arguments);
        EXPECT_EQ(read.request, StartRequest::Usage) << c.said;
        EXPECT_EQ(read.error, c.said);
    }
}

} // namespace
