// SPDX-License-Identifier: MIT
// The desktop hears about a receive only while the program is not in front.
#include <QApplication>
#include <algorithm>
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

// A peer that announces more than any store holds: refused at its header.
void AnnounceTooMuch(const std::string& name) {
    int fd = peer::Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer::SendAll(fd, Header(name, 1ll << 50)));
    peer::Close(fd);
}

int Count(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return (int)std::count(texts.begin(), texts.end(), text);
}

// The box a peer causes stands over the window and leaves it working; while
// it is open further failures bring no other, and once the user has
// dismissed it they show on the status line and in the desktop's
// notification only, with what the box would have said.
TEST(ReceiveNotice, APeerCannotKeepABoxInFrontOfTheUser) {
    testsupport::EnsureApplication();
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    TempDir store;
    const std::wstring kText =
        L"Cannot open file\nNot enough free space in the store folder for 1.0 PiB.";
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        StatusWatch watch;

        AnnounceTooMuch("one.iso");
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!", 10000));
        EXPECT_EQ(box.text, kText);
        EXPECT_TRUE(uitest::ScreenTakesInput()) << "the box holds the window";
        EXPECT_TRUE(uitest::PressSoftKey(1));
        EXPECT_TRUE(uitest::OpenPopupRect(nullptr, nullptr)) << "Menu does not open";
        uitest::CloseMenus();

        AnnounceTooMuch("two.iso");
        ASSERT_TRUE(uitest::WaitUntil(
            [&] { return Count(watch.texts(), L"File not received.") == 2; }, 10000));
        EXPECT_EQ(uitest::OpenMessageBoxes().size(), 1u);

        ASSERT_TRUE(uitest::AnswerMessageBox(box.id));
        RunOnUiThread([] { QApplication::setActiveWindow(nullptr); });
        AnnounceTooMuch("three.iso");
        ASSERT_TRUE(uitest::WaitUntil([&] { return !server.shown().empty(); }, 10000));
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
        EXPECT_EQ(Count(watch.texts(), L"File not received."), 3);
        ShownNotification n = server.shown().front();
        EXPECT_EQ("File not received", n.summary);
        EXPECT_EQ(n.body, QString::fromWCharArray((L"three.iso\n" + kText).c_str()));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

} // namespace
