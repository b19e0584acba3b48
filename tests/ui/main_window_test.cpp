// SPDX-License-Identifier: MIT
// The main window: start-up, soft keys, commands, the input panel, the end.
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>

#include "shared/status.h"
#include "tests/support/main_window.h"

namespace {

using testsupport::RunWinMain;

TEST(MainWindow, StartsIdleWithItsFieldsKeysAndMenu) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        EXPECT_EQ(main, g_hMainDlg);
        EXPECT_EQ(kIdle, ReadSendStop());
        EXPECT_EQ(L"Zaprel", uitest::ScreenTitle());
        EXPECT_EQ(L"Zaprel", uitest::TitleBarText());
        EXPECT_FALSE(uitest::DoneButtonShown());

        EXPECT_EQ((std::vector<std::wstring>{L"Exit", L"Menu"}), uitest::SoftKeys());
        EXPECT_TRUE(uitest::InputPanelButtonShown());
        EXPECT_EQ(
            (std::vector<std::wstring>{L"Select file", L"Send file", L"Stop", L"Select directory",
                                       L"Nearby computers", L"About", L"", L"Receive from everyone",
                                       L"Ask before receiving", L"Receiving off"}),
            uitest::MenuItemTexts(g_hCommandMenu));

        EXPECT_EQ(L"Send file", MainText(IDC_SEND));
        EXPECT_EQ(L"Stop", MainText(IDC_STOP));
        EXPECT_EQ(L"...", MainText(IDC_BROWSE_FILE));
        // Only the server writes the status line at start.
        std::wstring status = MainText(IDC_STATUS);
        EXPECT_TRUE(status == L"" || status == L"Server starting" || status == L"Server running")
            << "status: " << std::string(status.begin(), status.end());
        EXPECT_EQ(0, ProgressPos());
        // The bar's range is 0..100: a position beyond it stops at 100.
        SendDlgItemMessageW(g_hMainDlg, IDC_PROGRESS, PBM_SETPOS, 250, 0);
        EXPECT_EQ(100, ProgressPos());

        // Choosing a file has the focus: not a read-only field, nor the
        // recipient, which would raise the input panel.
        EXPECT_TRUE(uitest::HasFocus(GetDlgItem(main, IDC_BROWSE_FILE)));
        EXPECT_FALSE(uitest::InputPanelRaised());
    });
    EXPECT_EQ(0, code);
}

// Exit, the window's close button and WM_CLOSE all end the program with 0.
// One case a process: the screen of a program run shows once per process.
struct EndCase {
    const char* name;
    void (*end)(HWND main);
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}
class MainWindowEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(MainWindowEnd, EndsWithZero) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        GetParam().end(main);
        EXPECT_TRUE(uitest::WaitUntil([] { return !uitest::ScreenVisible(); }));
    });
    EXPECT_EQ(0, code);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, MainWindowEnd,
    ::testing::Values(EndCase{"ExitSoftKey", [](HWND) { ASSERT_TRUE(uitest::PressSoftKey(0)); }},
                      EndCase{"CloseButton", [](HWND) { ASSERT_TRUE(uitest::RequestClose()); }},
                      EndCase{"WmClose", [](HWND main) { PostMessageW(main, WM_CLOSE, 0, 0); }}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Enter, Escape (the Back key), IDOK, IDCANCEL and unknown commands change nothing.
TEST(MainWindow, CommandsThatDoNothing) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        SetWindowTextW(GetDlgItem(main, IDC_STATUS), L"Server running");
        // Enter in a field, not on a button, which it would press.
        SetFocus(GetDlgItem(main, IDC_LOCAL_IP));
        struct Case {
            const char* name;
            std::function<void()> act;
        } cases[] = {
            {"Enter", [] { uitest::PressKey(VK_RETURN); }},
            {"Escape", [] { uitest::PressKey(VK_ESCAPE); }},
            {"IDOK", [main] { EXPECT_EQ(0, SendMessageW(main, WM_COMMAND, IDOK, 0)); }},
            {"IDCANCEL", [main] { EXPECT_EQ(0, SendMessageW(main, WM_COMMAND, IDCANCEL, 0)); }},
            {"unknown id", [main] { EXPECT_EQ(0, SendMessageW(main, WM_COMMAND, 999, 0)); }},
            {"Back key", [main] { EXPECT_EQ(TRUE, SendMessageW(main, WM_HOTKEY, VK_TBACK, 0)); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.act();
            // Let anything posted by the key run before looking.
            SendMessageW(main, WM_NULL, 0, 0);
            EXPECT_EQ(main, uitest::ActiveDialog());
            EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
            EXPECT_EQ(kIdle, ReadSendStop());
            EXPECT_EQ(L"Server running", MainText(IDC_STATUS));
        }
    });
    EXPECT_EQ(0, code);
}

// A chooser covers the main window alone: a command for any chooser that
// reaches the main window while one is open opens nothing over it.
TEST(MainWindow, ChoosersDoNotStack) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        uitest::PostCommand(main, IDC_BROWSE_FILE);
        ASSERT_TRUE(uitest::WaitUntil([] { return uitest::OpenDialogs().size() == 2; }));
        const HWND chooser = uitest::ActiveDialog();
        for (WORD id :
             {IDC_BROWSE_FILE, IDM_SELECT_FILE, IDM_NEARBY, IDC_BROWSE_DIR, IDM_SELECT_DIR}) {
            SCOPED_TRACE(id);
            uitest::PostCommand(main, id);
            // Served once the command was: a chooser it opened would be up.
            SendMessageW(main, WM_NULL, 0, 0);
            EXPECT_EQ(2u, uitest::OpenDialogs().size());
            EXPECT_EQ(chooser, uitest::ActiveDialog());
        }
        uitest::PostCommand(chooser, IDM_CANCEL);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));
    });
    EXPECT_EQ(0, code);
}

TEST(MainWindow, MenuDropsUpAndAboutShowsTheMaker) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_TRUE(uitest::PressSoftKey(1));
        uitest::Rect popup, bar;
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::OpenPopupRect(&popup, &bar); }));
        EXPECT_LE(popup.y + popup.height, bar.y) << "the popup opens upward, above the keys";
        EXPECT_GT(popup.height, 0);

        ASSERT_TRUE(uitest::TriggerMenuItem(g_hCommandMenu, IDM_ABOUT));
        uitest::MessageBoxInfo about;
        ASSERT_TRUE(uitest::WaitForMessageBox(&about, L"About"));
        EXPECT_EQ(0u, about.type) << "MB_OK without an icon";
        EXPECT_EQ(main, about.owner);
        EXPECT_EQ(0u, about.text.rfind(L"Zaprel v1.1\n", 0))
            << std::string(about.text.begin(), about.text.end());
        EXPECT_NE(std::wstring::npos, about.text.find(L"Velstro"));
        uitest::CloseMenus();
        uitest::AnswerMessageBox(about.id);
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }));
    });
    EXPECT_EQ(0, code);
}

TEST(MainWindow, InputPanelFollowsTheRecipientField) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        HWND recipient = GetDlgItem(main, IDC_RECIPIENT_IP);
        ASSERT_FALSE(uitest::InputPanelRaised());

        SetFocus(recipient);
        EXPECT_TRUE(uitest::InputPanelRaised());
        // The panel really types into the focused field.
        for (const wchar_t* key : {L"1", L"9", L"2", L".", L"x", L"Back", L"1"})
            EXPECT_TRUE(uitest::PressInputPanelKey(key)) << key;
        EXPECT_EQ(L"192.1", MainText(IDC_RECIPIENT_IP));
        EXPECT_TRUE(uitest::HasFocus(recipient)) << "keys never take the focus";

        SetFocus(GetDlgItem(main, IDC_STORE_PATH));
        EXPECT_FALSE(uitest::InputPanelRaised());

        // Focus moving between other fields leaves the panel as it is.
        SHSipPreference(main, SIP_UP);
        SetFocus(GetDlgItem(main, IDC_FILE_PATH));
        SetFocus(GetDlgItem(main, IDC_LOCAL_IP));
        EXPECT_TRUE(uitest::InputPanelRaised());
        SHSipPreference(main, SIP_DOWN);
        SetFocus(GetDlgItem(main, IDC_SEND));
        EXPECT_FALSE(uitest::InputPanelRaised());
    });
    EXPECT_EQ(0, code);
}

// When the soft-key bar or the full-screen set-up fails, the program ends
// with -1 at once: no window shows and no server starts. One case a process.
struct FailCase {
    const char* name;
    bool menuBar, initDialog;
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}
class MainWindowFailedSetUp : public ::testing::TestWithParam<FailCase> {};

// The threads of this process that are alive right now.
int LiveThreads() {
    return (int)std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                              std::filesystem::directory_iterator());
}

TEST_P(MainWindowFailedSetUp, EndsWithMinusOneAndNoServer) {
    testsupport::EnsureApplication();
    int threadsBefore = LiveThreads();
    uitest::FailShellSetUp(GetParam().menuBar, GetParam().initDialog);
    bool shown = false;
    int code = RunWinMain(
        [&] { uitest::WaitUntil([&] { return (shown = uitest::ScreenVisible()); }, 300); });
    uitest::FailShellSetUp(false, false);
    EXPECT_EQ(-1, code);
    EXPECT_FALSE(shown);
    // The driver and its watchdog have been joined; the kernel forgets them a
    // moment later. A server thread, had one been started, would stay alive.
    EXPECT_TRUE(uitest::WaitUntil([&] { return LiveThreads() == threadsBefore; }, 10000))
        << LiveThreads() << " threads, " << threadsBefore << " before the run";
    EXPECT_TRUE(Port2904Free());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowFailedSetUp,
                         ::testing::Values(FailCase{"SoftKeyBar", true, false},
                                           FailCase{"FullScreenSetUp", false, true}),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
