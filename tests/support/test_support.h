// SPDX-License-Identifier: MIT
// Support for tests that run the program's windows or listen on the network.
//
// Link `zaprel_test_support` and do not link a gtest main of your own: this
// library's main() does, before any test and before any thread exists:
//   - gives the process its own temporary HOME, XDG_CONFIG_HOME and
//     XDG_RUNTIME_DIR (settings, the download folder and the single-instance
//     rendezvous never touch the user's);
//   - puts the process into a network namespace of its own with `lo` up, so
//     a test may listen on TCP port 2904 while other test processes do the
//     same. As root it unshares CLONE_NEWNET; otherwise CLONE_NEWUSER together
//     with CLONE_NEWNET (same user and group inside). Child processes inherit
//     the namespace.
//   - When the namespace is refused it says so on stderr and holds the lock
//     "port2904" (a file lock in the temp directory) for the whole process,
//     so that such test processes run one at a time; a test process it
//     starts (the test binary run again) inherits the lock rather than
//     waiting for it. scripts/run-tests finds out beforehand and then runs
//     the tests one at a time, so that no test's time limit runs out while
//     it waits. A test listed in CMake may also ask ctest for that with
//     RESOURCE_LOCK port2904.
// At the end it removes the temporary folder and ends the process at once
// (_exit, as the program does), so detached workers are not waited for.
//
// Window tests: the program's UI runs on the test's main thread, as on the
// device; the test itself is a driver function on a second thread that works
// through the same layer calls a worker uses, plus the hooks of
// platform/testing.h (uitest::...). A sent message returns only when the
// procedure does, so a command that opens a modal loop (a chooser, About) is
// posted (uitest::PostCommand), not sent. The driver ends the program itself
// (Exit, EndDialog, the close button). Example:
//
//   TEST(MainWindow, ExitEndsWithZero) {
//       int code = testsupport::RunWinMain([] {
//           HWND main = uitest::WaitForDialog(L"Zaprel");
//           ASSERT_TRUE(main);
//           uitest::PostCommand(main, IDM_EXIT);
//       });
//       EXPECT_EQ(0, code);
//   }
//
// If the driver returns while a dialog is still open (say an ASSERT failed),
// the helper records a failure and ends every dialog; if the whole run takes
// longer than the time limit it records a failure and ends them too.
#pragma once

#include <functional>
#include <string>

#include "platform/testing.h"
#include "platform/ui.h"

namespace testsupport {

// True when the process has a network namespace of its own (port 2904 is private).
bool HasOwnNetworkNamespace();
// The process's temporary folder (holds config/ and runtime/).
const std::string& TempDirectory();

// Creates the Qt application on first use. Main thread only.
void EnsureApplication();

// Runs `program` on this (the main, UI) thread and `driver` on a second thread
// at the same time; returns the program's result once both have ended.
int RunProgram(const std::function<int()>& program, const std::function<void()>& driver,
               int timeoutSeconds = 60);

// Runs a dialog template modally (owner null unless given) beside the driver;
// returns the dialog's code.
int RunDialog(const DLGTEMPLATEW* dialogTemplate, DLGPROC procedure,
              const std::function<void()>& driver, HWND owner = nullptr);

} // namespace testsupport

// The real program, when the test links it (zaprel_program, zaprel_res).
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

namespace testsupport {
inline int RunWinMain(const std::function<void()>& driver, int timeoutSeconds = 60) {
    return RunProgram(
        [] {
            WCHAR none[] = L"";
            return WinMain(uitest::ProgramInstance(), nullptr, none, SW_SHOWNORMAL);
        },
        driver, timeoutSeconds);
}
} // namespace testsupport
