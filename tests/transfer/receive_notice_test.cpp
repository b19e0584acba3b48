// SPDX-License-Identifier: MIT
// The desktop hears about a receive only while the program is not in front.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/window/internal/ui_thread.h"
#include "tests/platform/desktop/session_bus.h"
#include "tests/support/files.h"
#include "tests/support/main_window.h"
#include "tests/support/peer.h"

namespace {

void Receive(const std::string& name, const std::string& data) {
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendAll(fd, Header(name, (int64_t)data.size()) + data));
    peer::Close(fd);
}

TEST(ReceiveNotice, ToldOnlyWhileTheProgramIsNotInFront) {
    testsupport::EnsureApplication();
    PrivateSessionBus bus;
    REQUIRE_SESSION_BUS(bus);
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    TempDir store;
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());

        StatusWatch watch;
        Receive("seen.txt", "in front");
        ASSERT_TRUE(uitest::WaitUntil([&] { return watch.saw(L"File received."); }));

        // The user turns to another window.
        RunOnUiThread([] { QApplication::setActiveWindow(nullptr); });
        ASSERT_FALSE(uitest::ScreenActive());
        Receive("unseen.txt", "behind");
        ASSERT_TRUE(uitest::WaitUntil([&] { return !server.shown().empty(); }, 10000));
        ShownNotification n = server.shown().front();
        EXPECT_EQ("File received", n.summary);
        // Only the receive behind the user's back, not the one seen before it.
        EXPECT_TRUE(n.body.startsWith("unseen.txt, 6 bytes\n")) << n.body.toStdString();
        EXPECT_TRUE(n.body.contains(QString::fromStdString(store.path()).chopped(1)))
            << n.body.toStdString();
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

} // namespace
