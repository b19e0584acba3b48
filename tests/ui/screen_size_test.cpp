// SPDX-License-Identifier: MIT
// The device screen keeps the handheld's size, and the boxes shown over it
// fit its width.
#include <gtest/gtest.h>

#include "tests/support/main_window.h"

namespace {

TEST(ScreenSize, NeitherEnlargedNorShrunkNorMaximized) {
    int code = testsupport::RunMainWindow([](HWND main) {
        const uitest::Rect before = uitest::ScreenSize();
        ASSERT_GT(before.width, 0);
        const uitest::Rect sendButton = uitest::ControlRect(GetDlgItem(main, IDC_SEND));
        struct Request {
            const char* what;
            int width, height; // 0: maximize
        } requests[] = {{"larger", before.width * 2, before.height * 2},
                        {"smaller", before.width / 2, before.height / 2},
                        {"maximized", 0, 0}};
        for (const Request& r : requests) {
            SCOPED_TRACE(r.what);
            if (r.width)
                uitest::RequestScreenSize(r.width, r.height);
            else
                uitest::RequestScreenMaximized();
            // A desktop may carry the request out first; the window then
            // returns to its own size.
            EXPECT_TRUE(uitest::WaitUntil([&] {
                uitest::Rect now = uitest::ScreenSize();
                return now.width == before.width && now.height == before.height;
            }));
            // The dialog still fills the screen's dialog area, controls in place.
            uitest::Rect send = uitest::ControlRect(GetDlgItem(main, IDC_SEND));
            EXPECT_EQ(send.x, sendButton.x);
            EXPECT_EQ(send.y, sendButton.y);
        }
    });
    EXPECT_EQ(0, code);
}

TEST(ScreenSize, AboutBoxIsNoWiderThanTheScreen) {
    int code = testsupport::RunMainWindow([](HWND main) {
        ASSERT_TRUE(uitest::PostCommand(main, IDM_ABOUT));
        uitest::MessageBoxInfo about;
        ASSERT_TRUE(uitest::WaitForMessageBox(&about, L"About"));
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::MessageBoxSize(about.id).width > 0; }));
        const uitest::Rect box = uitest::MessageBoxSize(about.id);
        EXPECT_LE(box.width, uitest::ScreenSize().width);
        uitest::AnswerMessageBox(about.id);
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }));
    });
    EXPECT_EQ(0, code);
}

// Whether box stands centred over the screen, give or take rounding.
bool CentredOverScreen(int id) {
    uitest::Rect box = uitest::MessageBoxPlace(id), screen = uitest::ScreenPlace();
    if (box.width == 0)
        return false;
    int dx = (box.x + box.width / 2) - (screen.x + screen.width / 2);
    int dy = (box.y + box.height / 2) - (screen.y + screen.height / 2);
    return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
}

// A box belongs to the window: it stands centred over it, also once the
// window is moved, and the keyboard stays with it whatever is clicked.
TEST(ScreenSize, BoxIsCentredOverTheScreenAndKeepsTheKeyboard) {
    int code = testsupport::RunMainWindow([](HWND main) {
        SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), L"");
        ASSERT_TRUE(uitest::PostCommand(main, IDC_SEND));
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!"));
        EXPECT_TRUE(uitest::WaitUntil([&] { return CentredOverScreen(box.id); }));
        uitest::Rect screen = uitest::ScreenPlace();
        uitest::MoveScreen(screen.x + 40, screen.y + 30);
        EXPECT_TRUE(uitest::WaitUntil([&] { return uitest::ScreenPlace().x == screen.x + 40; }));
        EXPECT_TRUE(uitest::WaitUntil([&] { return CentredOverScreen(box.id); }))
            << "the box stayed where the window was";

        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::MessageBoxActive(box.id); }));
        // A click on the window the box blocks: the keyboard comes back.
        uitest::ActivateScreen();
        EXPECT_TRUE(uitest::WaitUntil([&] { return uitest::MessageBoxActive(box.id); }))
            << "the keyboard stayed with the blocked window";
        uitest::AnswerMessageBox(box.id);
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }));
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::ScreenActive(); }));
    });
    EXPECT_EQ(0, code);
}

} // namespace
