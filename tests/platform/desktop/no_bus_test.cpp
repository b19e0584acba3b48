// SPDX-License-Identifier: MIT
// A process started without a session bus: the desktop calls find none and
// nothing launches one.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "platform/desktop/notify.h"
#include "platform/desktop/session_bus.h"
#include "platform/testing/desktop/desktop_testing.h"
#include "tests/platform/desktop/session_bus.h"
#include "tests/support/test_support.h"

namespace {

TEST(NoSessionBus, NotificationsAreDroppedAndNoBusIsLaunched) {
    // The bus library launches a bus through the dbus-launch it finds on
    // the PATH, given a display; this one leaves a mark instead.
    const std::string dir = testsupport::TempDirectory();
    const std::string mark = dir + "/launched";
    const std::string tools = dir + "/tools";
    std::filesystem::create_directory(tools);
    {
        std::ofstream script(tools + "/dbus-launch");
        script << "#!/bin/sh\ntouch '" << mark << "'\nexit 1\n";
    }
    chmod((tools + "/dbus-launch").c_str(), 0755);
    setenv("PATH", (tools + ":" + std::getenv("PATH")).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DISPLAY", ":97", 1); // named only: the window platform is offscreen

    KeepSessionBusFromLaunching();
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(address);
    EXPECT_EQ(std::string("unix:path=") + std::getenv("XDG_RUNTIME_DIR") + "/bus", address);

    testsupport::EnsureApplication();
    std::wstring path = L"\\srv\\in\\a.txt";
    SHRECEIVEINFO info = {};
    info.cbSize = sizeof(info);
    info.fComplete = TRUE;
    info.pszFile = path.c_str();
    info.cbDeclared = info.cbArrived = 5;
    SHNotifyReceive(nullptr, &info);
    EXPECT_TRUE(ServeUntil([] { return desktoptest::BatchesDone() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(mark));
}

TEST(NoSessionBus, AnAddressGivenIsKept) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/elsewhere/bus", 1);
    KeepSessionBusFromLaunching();
    EXPECT_STREQ("unix:path=/elsewhere/bus", std::getenv("DBUS_SESSION_BUS_ADDRESS"));
}

} // namespace
