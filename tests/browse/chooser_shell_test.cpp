// Both choosers when the shell set-up fails: without soft keys the user is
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
    {"file chooser", IDM_SELECT_FILE, L"Dialog", IDC_FILE_LIST},
    {"directory chooser", IDM_SELECT_DIR, L"SelectDir", IDC_DIR_TREE},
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

} // namespace
