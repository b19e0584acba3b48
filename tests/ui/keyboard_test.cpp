// SPDX-License-Identifier: MIT
// The main window and the choosers by keyboard alone: F1 and F2 as the soft
// keys, the Menu popup by arrows, Enter and Escape, Enter on a button, where
// the focus goes when a transfer starts and ends.
#include <QApplication>
#include <gtest/gtest.h>

#include "shared/status.h"
#include "tests/support/main_window.h"

namespace {

using testsupport::RunWinMain;

bool PopupOpen() {
    return uitest::OpenPopupRect(nullptr, nullptr);
}

void Press(std::initializer_list<int> keys) {
    for (int key : keys)
        ASSERT_TRUE(uitest::PressKey(key));
}

TEST(Keyboard, F1IsTheLeftSoftKeyExit) {
    int code = RunWinMain([] {
        ASSERT_TRUE(WaitForMainWindow());
        Press({uitest::kKeyF1});
        EXPECT_TRUE(uitest::WaitUntil([] { return !uitest::ScreenVisible(); }));
    });
    EXPECT_EQ(0, code);
}

// F2 drops the Menu popup down on its first item; the arrows move over the
// grayed "Stop", Enter chooses, Escape closes the popup and nothing else.
// In the choosers F1 is Cancel and F2 Ok.
TEST(Keyboard, MenuPopupAndChooserSoftKeysByKeys) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        Press({uitest::kKeyF2});
        ASSERT_TRUE(uitest::WaitUntil(PopupOpen));
        Press({VK_ESCAPE});
        EXPECT_TRUE(uitest::WaitUntil([] { return !PopupOpen(); }));
        SendMessageW(main, WM_NULL, 0, 0);
        EXPECT_EQ(main, uitest::ActiveDialog()) << "Escape closes the popup only";

        Press({uitest::kKeyF2, VK_RETURN}); // "Select file"
        HWND files = uitest::WaitForDialog(L"Choose file");
        ASSERT_TRUE(files) << "Enter chose the first item";
        Press({uitest::kKeyF1}); // Cancel
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));

        // Down, Down: "Send file", then past the grayed "Stop" to "Select directory".
        Press({uitest::kKeyF2, uitest::kKeyDown, uitest::kKeyDown, VK_RETURN});
        HWND dirs = uitest::WaitForDialog(L"Choose directory");
        ASSERT_TRUE(dirs);
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty()) << "no send was started";
        // Ok confirms the directory the tree opened at: with none chosen
        // yet, the download folder the field shows.
        const std::wstring shown = MainText(IDC_STORE_PATH);
        Press({uitest::kKeyF2});
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));
        EXPECT_EQ(shown.substr(shown.size() - 11), L"\\Downloads\\");
        EXPECT_EQ(shown, MainText(IDC_STORE_PATH));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// Enter presses the focused push button ("Send file" with no file chosen
// says so in a box); in a field it stays IDOK, which the window ignores.
TEST(Keyboard, EnterPressesTheFocusedButtonOnly) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        SetFocus(GetDlgItem(main, IDC_RECIPIENT_IP));
        Press({VK_RETURN});
        SendMessageW(main, WM_NULL, 0, 0);
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
        EXPECT_EQ(main, uitest::ActiveDialog());

        SetFocus(GetDlgItem(main, IDC_SEND));
        Press({VK_RETURN});
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!")) << "Send was not pressed";
        uitest::AnswerMessageBox(box.id);
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// A transfer that ends while Stop has the focus leaves it on "Send file".
TEST(Keyboard, FocusMovesFromStopToSendWhenATransferEnds) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        SetIdleState(FALSE);
        SetFocus(GetDlgItem(main, IDC_STOP));
        ASSERT_TRUE(uitest::HasFocus(GetDlgItem(main, IDC_STOP)));
        SetIdleState(TRUE);
        EXPECT_TRUE(
            uitest::WaitUntil([&] { return uitest::HasFocus(GetDlgItem(main, IDC_SEND)); }));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// The focus starts on choosing a file, and never lands on a read-only field
// by itself: not when Send greys out at a send's start, nor by Tab.
TEST(Keyboard, FocusNeverLandsOnAReadOnlyField) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        EXPECT_TRUE(uitest::HasFocus(GetDlgItem(main, IDC_BROWSE_FILE)));
        SetFocus(GetDlgItem(main, IDC_SEND));
        SetIdleState(FALSE);
        EXPECT_TRUE(uitest::WaitUntil([&] {
            return uitest::HasFocus(GetDlgItem(main, IDC_BROWSE_DIR));
        })) << "past the read-only store path";
        SetIdleState(TRUE);
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(uitest::PressKey(uitest::kKeyTab));
            for (int id : {IDC_LOCAL_IP, IDC_FILE_PATH, IDC_STORE_PATH})
                EXPECT_FALSE(uitest::HasFocus(GetDlgItem(main, id))) << id << " after Tab " << i;
        }
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

} // namespace
