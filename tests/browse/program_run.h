// Runs the real program in the test process (see tests/support): WinMain on
// the UI thread, the test's steps on a driver thread that works the window as
// a user would. Each test gets configuration and runtime folders of its own,
// also when one process runs several tests, so settings start empty and other
// copies of the program are never found.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/testing.h"
#include "platform/ui/internal/ui_thread.h"
#include "platform/ui/ui.h"
#include "res/resource.h"
#include "tests/support/test_support.h"

class ProgramTest : public ::testing::Test {
  public:
    void SetUp() override {
        config_ = MakeTempDir("zaprel-config");
        runtime_ = MakeTempDir("zaprel-runtime");
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(config_, ignored);
        std::filesystem::remove_all(runtime_, ignored);
    }

    static std::string MakeTempDir(const char* name) {
        std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        EXPECT_NE(mkdtemp(buffer.data()), nullptr);
        return buffer.data();
    }

    static void EnsureApplication() { testsupport::EnsureApplication(); }

    // Starts the program, runs `driver` once the main window is up, closes a
    // chooser the driver left open and exits. Returns WinMain's code.
    static int RunProgram(const std::function<void()>& driver) {
        return testsupport::RunWinMain([&] {
            if (!uitest::WaitForDialog(L"Zaprel")) {
                ADD_FAILURE() << "the main window did not open";
                return;
            }
            driver();
            if (uitest::ActiveDialog() != g_hMainDlg && uitest::PressSoftKey(0))
                BackAtMainWindow();
            uitest::PostCommand(g_hMainDlg, IDM_EXIT);
        });
    }

    // Runs `work` on the UI thread and waits for it.
    static void OnUi(const std::function<void()>& work) { RunOnUiThread(work); }

    static std::wstring FieldText(int id) {
        WCHAR text[1024] = {};
        GetWindowTextW(GetDlgItem(g_hMainDlg, id), text, 1024);
        return text;
    }

    // Opens a chooser from the main window's menu and waits for it.
    static HWND OpenChooser(int command, const wchar_t* title) {
        uitest::PostCommand(g_hMainDlg, command);
        HWND chooser = uitest::WaitForDialog(title);
        EXPECT_NE(chooser, nullptr) << "no chooser";
        return chooser;
    }

    // Waits until the main window is on top again.
    static bool BackAtMainWindow() {
        return uitest::WaitUntil([] { return uitest::ActiveDialog() == g_hMainDlg; });
    }

    std::string config_, runtime_;
};
