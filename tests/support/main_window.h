// SPDX-License-Identifier: MIT
// The harness of tests that run the real program's main window, and the
// readings those tests share.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "res/resource.h"
#include "tests/support/test_support.h"

namespace testsupport {

// Runs the real program: WinMain on this (the UI) thread and `driver` on a
// second thread, handed the main window once it is up and its server has
// written its last start-up text. When the driver returns, a chooser it left
// open is closed and Exit is chosen. Returns WinMain's code. A test of how the
// program ends (Exit, the close button, a failed set-up) uses RunWinMain and
// WaitForMainWindow instead.
int RunMainWindow(const std::function<void(HWND main)>& driver, int timeoutSeconds = 60);

} // namespace testsupport

// The main window once it has finished its set-up (title "Zaprel") and its
// server has written its last start-up text; null when it does not come.
HWND WaitForMainWindow();

// Text of a main-window control, read the normal way.
std::wstring MainText(int id);
bool MainEnabled(int id);
int ProgressPos();

// The four elements of the busy state, as the user sees them.
struct SendStopState {
    int sendItem, stopItem; // MF_ENABLED / MF_GRAYED
    bool sendButton, stopButton;
    bool operator==(const SendStopState&) const = default;
};
SendStopState ReadSendStop();
extern const SendStopState kIdle;
extern const SendStopState kBusy;
std::ostream& operator<<(std::ostream& out, const SendStopState& s);
// True when Send is offered and Stop is not, in the popup and the buttons.
bool ShowsIdle();
// True when Stop is offered and Send is not.
bool ShowsBusy();

// Every text the status line shows while the watch is alive, in order.
class StatusWatch {
  public:
    StatusWatch();
    ~StatusWatch();
    std::vector<std::wstring> texts();
    bool saw(const std::wstring& text);

  private:
    std::mutex m_lock;
    std::vector<std::wstring> m_texts;
};

// Opens a chooser from the main window's menu and waits for it.
HWND OpenChooser(int command, const wchar_t* title);
// Waits until the main window is on top again.
bool BackAtMainWindow();

// True when nothing listens on TCP port 2904 (all addresses) in this process's namespace.
bool Port2904Free();

// A fixture whose every test gets configuration and runtime folders of its
// own, also when one process runs several tests, so settings start empty and
// other copies of the program are never found.
class ProgramTest : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    static std::string MakeTempDir(const char* name);
    static void EnsureApplication() { testsupport::EnsureApplication(); }
    // RunMainWindow, for a driver that reads the window through g_hMainDlg.
    static int RunProgram(const std::function<void()>& driver) {
        return testsupport::RunMainWindow([&](HWND) { driver(); });
    }
    // Runs `work` on the UI thread and waits for it.
    static void OnUi(const std::function<void()>& work);

    std::string config_, runtime_;
};
