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
    // A name a device path cannot hold, a missing file and a folder are refused.
    for (const char* refused : {"back\\slash", "missing.jpg", "folder"})
        EXPECT_EQ(Read(refused).request, StartRequest::Usage) << refused;

    std::filesystem::current_path(before);
}

} // namespace
