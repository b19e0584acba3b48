// SPDX-License-Identifier: MIT
// Both choosers: their titles, Escape as Cancel, the main window inert
// under them; and when the shell set-up fails: without soft keys the user is
// told and the chooser goes away; without full screen it stays, bare.
#include "tests/support/main_window.h"

namespace {

struct Chooser {
    const char* what;
    int command;
    const wchar_t* title;
    int control;
};
const Chooser kChoosers[] = {
    {"file chooser", IDM_SELECT_FILE, L"Choose file", IDC_FILE_LIST},
    {"directory chooser", IDM_SELECT_DIR, L"Choose directory", IDC_DIR_TREE},
};

class ChooserShellTest : public ProgramTest {};

TEST_F(ChooserShellTest, WithoutSoftKeysTheUserIsToldAndTheChooserCloses) {
    RunProgram([] {
        for (const Chooser& c : kChoosers) {
            SCOPED_TRACE(c.what);
            uitest::FailShellSetUp(true, false);
            uitest::PostCommand(g_hMainDlg, c.command);
            uitest::MessageBoxInfo box;
            ASSERT_TRUE(uitest::WaitForMessageBox(&box));
            EXPECT_EQ(box.text, L"Menubar failed");
            EXPECT_EQ(box.caption, L"Error!");
            EXPECT_EQ(box.type, (UINT)MB_OK);
            EXPECT_NE(box.owner, g_hMainDlg) << "owned by the chooser";
            uitest::FailShellSetUp(false, false);
            EXPECT_TRUE(uitest::AnswerMessageBox(box.id));
            EXPECT_TRUE(BackAtMainWindow());
            EXPECT_EQ(uitest::OpenDialogs().size(), 1u);
        }
    });
}

TEST_F(ChooserShellTest, WithoutFullScreenTheChooserStaysWithoutKeys) {
    RunProgram([] {
        for (const Chooser& c : kChoosers) {
            SCOPED_TRACE(c.what);
            uitest::FailShellSetUp(false, true);
            HWND chooser = OpenChooser(c.command, c.title);
            uitest::FailShellSetUp(false, false);
            ASSERT_TRUE(chooser);
            EXPECT_TRUE(uitest::SoftKeys().empty());
            EXPECT_FALSE(uitest::DoneButtonShown());
            EXPECT_NE(GetDlgItem(chooser, c.control), nullptr);
            if (c.control == IDC_FILE_LIST) {
                EXPECT_EQ(SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETCOUNT, 0, 0), 0);
            }
            // The Back key was not taken over: it cancels.
            EXPECT_TRUE(uitest::PressKey(VK_ESCAPE));
            EXPECT_TRUE(BackAtMainWindow());
        }
    });
}
// Each chooser shows its own title in the title bar (OpenChooser waits for
// it); Escape, the Back key, cancels it and changes nothing.
TEST_F(ChooserShellTest, EscapeCancelsEitherChooser) {
    RunProgram([] {
        const std::wstring file = MainText(IDC_FILE_PATH);
        const std::wstring store = MainText(IDC_STORE_PATH);
        for (const Chooser& c : kChoosers) {
            SCOPED_TRACE(c.what);
            HWND chooser = OpenChooser(c.command, c.title);
            ASSERT_TRUE(chooser);
            EXPECT_TRUE(uitest::PressKey(VK_ESCAPE));
            EXPECT_TRUE(BackAtMainWindow());
            EXPECT_EQ(uitest::OpenDialogs().size(), 1u);
            EXPECT_EQ(MainText(IDC_FILE_PATH), file);
            EXPECT_EQ(MainText(IDC_STORE_PATH), store);
        }
    });
}

// While a chooser is open the main window under it answers nothing, also not
// a screen reader's press: no second chooser is stacked, no send starts.
// Closed again, it answers as before.
TEST_F(ChooserShellTest, MainWindowIsInertWhileAChooserIsOpen) {
    RunProgram([] {
        for (const Chooser& c : kChoosers) {
            SCOPED_TRACE(c.what);
            HWND chooser = OpenChooser(c.command, c.title);
            ASSERT_TRUE(chooser);
            for (int button : {IDC_BROWSE_FILE, IDC_BROWSE_DIR, IDC_SEND})
                uitest::AccessiblePress(GetDlgItem(g_hMainDlg, button));
            SendMessageW(chooser, WM_NULL, 0, 0);
            EXPECT_EQ(uitest::OpenDialogs().size(), 2u);
            EXPECT_EQ(uitest::ActiveDialog(), chooser);
            EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
            EXPECT_TRUE(MainEnabled(IDC_SEND)) << "its own state is kept";
            uitest::PostCommand(chooser, IDM_CANCEL);
            ASSERT_TRUE(BackAtMainWindow());
        }
        // Enabled again: the press reaches "Send file", which asks for a file.
        EXPECT_TRUE(uitest::AccessiblePress(GetDlgItem(g_hMainDlg, IDC_SEND)));
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!"));
        EXPECT_EQ(box.text, L"You must choose file.");
        uitest::AnswerMessageBox(box.id);
    });
}

} // namespace
