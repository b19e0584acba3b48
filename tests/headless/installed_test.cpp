// SPDX-License-Identifier: MIT
// The program as the installation lays it out: the executable in bin/, the
// window's module in its own folder of lib/, found from the executable's.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/headless/program.h"
#include "tests/support/files.h"

namespace {

TEST(InstalledProgram, OpensItsWindowFromItsModuleAndReceivesWithoutIt) {
    TempDir prefix;
    namespace fs = std::filesystem;
    const fs::path bin = prefix.path() + "bin";
    const fs::path modules = bin / ZAPREL_MODULE_FROM_BINDIR;
    fs::create_directories(bin);
    fs::create_directories(modules);
    fs::copy_file(ZAPREL_BINARY, bin / "zaprel");
    fs::copy_file(ZAPREL_WINDOW_MODULE_FILE, modules / "zaprel-window.so");
    headlesstest::Options installed;
    installed.binary = (bin / "zaprel").string();

    // The window, from the module beside no executable.
    headlesstest::Options window = installed;
    window.environment = {"QT_QPA_PLATFORM=offscreen"};
    {
        headlesstest::Program program({}, window);
        EXPECT_TRUE(headlesstest::WaitUntil([] { return headlesstest::Listening(2904); }))
            << program.error();
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(), 0) << program.error();
    }
    // Without its module the window says so.
    fs::remove(modules / "zaprel-window.so");
    headlesstest::Finished lost = headlesstest::RunToEnd({}, window);
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.err.rfind("zaprel: cannot open the window: ", 0), 0u) << lost.err;
    // The modes without a window need none.
    TempDir store;
    headlesstest::Program receiver({"receive", "--store", store.path()}, installed);
    EXPECT_TRUE(receiver.waitForError("zaprel: Server running\n")) << receiver.error();
    receiver.signal(SIGTERM);
    EXPECT_EQ(receiver.wait(), 0);
}

} // namespace
