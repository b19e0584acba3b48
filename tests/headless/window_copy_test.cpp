// SPDX-License-Identifier: MIT
// The window started while a receiver without a window runs: there is no
// window to bring forward, and only one copy receives, so it says so and
// ends with 1.
#include <csignal>
#include <gtest/gtest.h>

#include "tests/headless/program.h"
#include "tests/support/files.h"
#include "tests/support/main_window.h"

namespace {

TEST(WindowBesideAReceiver, SaysThatTheReceiverRunsAndEnds) {
    TempDir store;
    headlesstest::Program receiver({"receive", "--store", store.path()});
    ASSERT_TRUE(receiver.waitForError("zaprel: Server running\n"));
    uitest::MessageBoxInfo box;
    const DWORD start = GetTickCount();
    int code = testsupport::RunWinMain([&] {
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Zaprel"));
        uitest::AnswerMessageBox(box.id);
    });
    EXPECT_EQ(code, 1);
    // It does not wait for a window that will never answer.
    EXPECT_LT(GetTickCount() - start, 4000u);
    EXPECT_NE(box.text.find(L"already receiving files in the background (zaprel receive)"),
              std::wstring::npos);
    EXPECT_NE(box.text.find(L"systemctl --user stop zaprel-receive"), std::wstring::npos);
    EXPECT_NE(box.text.find(L"zaprel send HOST FILE..."), std::wstring::npos);
    EXPECT_EQ(uitest::OpenDialogs().size(), 0u) << "no window of its own";
    // The receiver goes on as it was.
    receiver.signal(SIGTERM);
    EXPECT_EQ(receiver.wait(), 0);
}

} // namespace
