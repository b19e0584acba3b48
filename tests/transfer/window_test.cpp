// SPDX-License-Identifier: MIT
// Transfers seen through the real main window: status texts, the bar, the
// busy state and the error box, as a user sees them.
#include <gtest/gtest.h>

#include "platform/testing/shell/drop_testing.h"
#include "tests/support/files.h"
#include "tests/support/main_window.h"
#include "tests/support/peer.h"
#include "transfer/header.h"

namespace {

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST(TransferWindow, ReceiveShowsBusyProgressAndResult) {
    TempDir store;
    const std::string data = Pattern(100000);
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_EQ(MainText(IDC_STATUS), L"Server running");
        EXPECT_TRUE(ShowsIdle());
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        StatusWatch watch;

        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendAll(fd, Header("seen.bin", 100000) + data.substr(0, 50000)));
        // Half the file in: busy, receiving, the bar half way.
        EXPECT_TRUE(uitest::WaitUntil([] { return ProgressPos() == 50; }));
        EXPECT_TRUE(ShowsBusy());
        EXPECT_EQ(MainText(IDC_STATUS), L"Receiving");
        ASSERT_TRUE(peer::SendAll(fd, data.substr(50000)));
        peer::Close(fd);

        EXPECT_TRUE(uitest::WaitUntil([] { return ShowsIdle(); }));
        // A machine slow enough to stretch the receive past a rate window
        // shows a rate text in between; the texts around it are fixed.
        std::vector<std::wstring> texts;
        for (const std::wstring& t : watch.texts())
            if (t.rfind(L"Receiving (", 0) != 0)
                texts.push_back(t);
        EXPECT_EQ(texts, (std::vector<std::wstring>{L"Receiving", L"File received."}));
        EXPECT_EQ(ProgressPos(), 100);
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ReadFile(store.path() + "seen.bin") == data);
}

TEST(TransferWindow, SendToItselfThroughTheSendButton) {
    // The program's own server takes the file: both workers through one window.
    TempDir from, store;
    const std::string data = Pattern(300000, 7);
    WriteFile(from.path() + "photo.jpg", data);
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_EQ(MainText(IDC_STATUS), L"Server running");
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), (from.device() + L"photo.jpg").c_str());
        SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), L"127.0.0.1");
        StatusWatch watch;
        ASSERT_TRUE(uitest::PostCommand(main, IDC_SEND));
        EXPECT_TRUE(uitest::WaitUntil([&] {
            return watch.saw(L"File sent.") && watch.saw(L"File received.") && ShowsIdle();
        }));
        EXPECT_TRUE(watch.saw(L"Sending"));
        EXPECT_TRUE(watch.saw(L"Receiving"));
        EXPECT_FALSE(watch.saw(L"File not sent.") || watch.saw(L"File not received."));
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ReadFile(store.path() + "photo.jpg") == data);
}

// While a send runs, what the recipient field shows is where it goes: the
// field is read-only, hands on the focus it had (the input panel goes down
// with it) and raises no input panel when clicked; afterwards it is editable.
TEST(TransferWindow, RecipientFieldIsReadOnlyWhileASendRuns) {
    TempDir from;
    WriteFile(from.path() + "a.txt", "data");
    // The name's lookup waits until the test lets it answer.
    NetTestHoldLookups(true);
    int code = testsupport::RunMainWindow([&](HWND main) {
        HWND recipient = GetDlgItem(main, IDC_RECIPIENT_IP);
        SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), (from.device() + L"a.txt").c_str());
        SetWindowTextW(recipient, L"nosuch.invalid");
        SetFocus(recipient);
        ASSERT_TRUE(uitest::InputPanelRaised());
        ASSERT_TRUE(uitest::PostCommand(main, IDC_SEND));
        ASSERT_TRUE(uitest::WaitUntil([] { return NetTestHeldLookups() == 1; }));
        EXPECT_TRUE(uitest::WaitUntil([&] { return uitest::AccessibleOf(recipient).readOnly; }));
        EXPECT_FALSE(uitest::HasFocus(recipient));
        EXPECT_FALSE(uitest::InputPanelRaised());
        SetFocus(recipient);
        EXPECT_FALSE(uitest::InputPanelRaised());

        uitest::PostCommand(main, IDC_STOP);
        EXPECT_TRUE(uitest::WaitUntil([] { return ShowsIdle(); }));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !uitest::AccessibleOf(recipient).readOnly; }));
        SetFocus(GetDlgItem(main, IDC_SEND));
        SetFocus(recipient);
        EXPECT_TRUE(uitest::InputPanelRaised());
    });
    NetTestHoldLookups(false);
    EXPECT_EQ(code, 0);
}

TEST(TransferWindow, SeveralDroppedFilesGoWithOnePress) {
    // Each arrives as an ordinary transfer of its own; the window sums up.
    TempDir from, store;
    const std::string first = Pattern(120000, 3), second = Pattern(5000, 4);
    WriteFile(from.path() + "first.jpg", first);
    WriteFile(from.path() + "second.txt", second);
    int code = testsupport::RunMainWindow([&](HWND main) {
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), L"127.0.0.1");
        ASSERT_TRUE(
            uitest::DropFiles({Wide(from.path() + "first.jpg"), Wide(from.path() + "second.txt")}));
        ASSERT_TRUE(uitest::WaitUntil(
            [] { return MainText(IDC_FILE_PATH) == L"2 files: first.jpg, second.txt"; }));
        StatusWatch watch;
        ASSERT_TRUE(uitest::PostCommand(main, IDC_SEND));
        EXPECT_TRUE(
            uitest::WaitUntil([&] { return watch.saw(L"2 files sent.") && ShowsIdle(); }, 20000));
        EXPECT_TRUE(watch.saw(L"Sending 1 of 2"));
        EXPECT_TRUE(watch.saw(L"Sending 2 of 2"));
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
        // The receives end on their own, after the sends.
        EXPECT_TRUE(uitest::WaitUntil(
            [&] {
                return FileExists(store.path() + "first.jpg") &&
                       FileExists(store.path() + "second.txt");
            },
            20000));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ReadFile(store.path() + "first.jpg") == first);
    EXPECT_TRUE(ReadFile(store.path() + "second.txt") == second);
}

TEST(TransferWindow, SendFromTheStoreDirectoryToItself) {
    // A first try on one machine: the file being sent lies where it is
    // received. The send must read it whole while the receive replaces it.
    TempDir store;
    const std::string data = Pattern(300000, 9);
    WriteFile(store.path() + "photo.jpg", data);
    int code = testsupport::RunMainWindow([&](HWND main) {
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), (store.device() + L"photo.jpg").c_str());
        SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), L"127.0.0.1");
        StatusWatch watch;
        ASSERT_TRUE(uitest::PostCommand(main, IDC_SEND));
        EXPECT_TRUE(uitest::WaitUntil([&] {
            return (watch.saw(L"File sent.") || watch.saw(L"File not sent.")) &&
                   (watch.saw(L"File received.") || watch.saw(L"File not received.")) &&
                   ShowsIdle();
        }));
        EXPECT_TRUE(watch.saw(L"File sent."));
        EXPECT_TRUE(watch.saw(L"File received."));
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ReadFile(store.path() + "photo.jpg") == data)
        << ReadFile(store.path() + "photo.jpg").size() << " bytes";
    EXPECT_FALSE(FileExists(store.path() + "photo.jpg.part"));
}

TEST(TransferWindow, StopBreaksOffAReceive) {
    TempDir store;
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_EQ(MainText(IDC_STATUS), L"Server running");
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendAll(fd, Header("part.bin", 1000) + std::string(400, 'p')));
        EXPECT_TRUE(uitest::WaitUntil([] { return ProgressPos() == 40; }));
        EXPECT_TRUE(ShowsBusy());
        StatusWatch watch;
        ASSERT_TRUE(uitest::PostCommand(main, IDC_STOP));
        EXPECT_TRUE(uitest::WaitUntil([] { return ShowsIdle(); }));
        EXPECT_EQ(watch.texts(), std::vector<std::wstring>{L"Canceled."});
        EXPECT_EQ(ProgressPos(), 0);
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
        peer::Close(fd);
    });
    EXPECT_EQ(code, 0);
    // A stopped receive keeps its bytes beside the name, not under it.
    EXPECT_EQ(ReadFile(store.path() + "part.bin.part"), std::string(400, 'p'));
    EXPECT_FALSE(FileExists(store.path() + "part.bin"));
}

TEST(TransferWindow, SendErrorBoxOverAnIdleWindow) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_EQ(MainText(IDC_STATUS), L"Server running");
        SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), L"");
        ASSERT_TRUE(uitest::PostCommand(main, IDM_SEND));
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!"));
        EXPECT_EQ(box.text, L"You must choose file.");
        EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONERROR | MB_TOPMOST));
        EXPECT_EQ(box.owner, main);
        // Back to idle before the box, and the status line untouched.
        EXPECT_TRUE(ShowsIdle());
        EXPECT_EQ(MainText(IDC_STATUS), L"Server running");
        EXPECT_TRUE(uitest::AnswerMessageBox(box.id));
    });
    EXPECT_EQ(code, 0);
}

} // namespace
