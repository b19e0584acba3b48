// SPDX-License-Identifier: MIT
// The program's entry: one copy only, then the main dialog.
#include <cstdio>
#include <string>
#include <vector>

#include "app/headless/receiver_claim.h"
#include "app/main_window.h"
#include "app/opened_file.h"
#include "platform/instance/instance.h"
#include "res/resource.h"
#include "shared/status.h"
#include "shared/status_window.h"

namespace {
// How long Exit waits for the running transfers to finish writing what they
// took; Stop has closed their connections, so they need only moments.
constexpr DWORD EXIT_WAIT_MS = 10000;
} // namespace

namespace {

// How long a copy that lost the claim waits for the winner's window.
constexpr DWORD WAIT_FOR_RUNNING_MS = 5000;
constexpr DWORD LOOK_AGAIN_MS = 50;

// A receiver without a window holds the program's claim: there is no
// window to bring forward, and this copy cannot receive beside it. The user
// is told so, in a box (started from a launcher nobody reads standard
// error) and on standard error; the files can still be sent from a
// terminal.
int TellReceiverRuns() {
    std::fputs("zaprel: a receiver without a window (zaprel receive) runs for this user; stop it "
               "to open the window, or send with: zaprel send HOST FILE...\n",
               stderr);
    MessageBoxW(nullptr,
                L"Zaprel is already receiving files in the background (zaprel receive), so its "
                L"window cannot open now: only one copy receives at a time.\n\nStop the "
                L"background receiver to open the window (if it runs as a service: systemctl "
                L"--user stop zaprel-receive). Meanwhile files can be sent from a terminal with "
                L"zaprel send HOST FILE...",
                L"Zaprel", MB_OK | MB_ICONINFORMATION);
    return 1;
}

// The running copy (its set-up finished: the title is set) comes forward
// and takes the files this copy was started with.
int HandOverToRunningCopy(const std::vector<std::wstring>& files) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND running = FindWindowW(L"Dialog", L"Zaprel")) {
            if (!files.empty())
                SendFilesToRunningCopy(running, files);
            SetForegroundWindow(running);
            return 0;
        }
        if (OpenMutexW(SYNCHRONIZE, FALSE, RECEIVER_CLAIM_NAME))
            return TellReceiverRuns();
        if (GetTickCount() - start >= WAIT_FOR_RUNNING_MS)
            break;
        Sleep(LOOK_AGAIN_MS);
    }
    std::fputs("zaprel: another copy is running but its window does not answer\n", stderr);
    return 1;
}

} // namespace

// commandLine: the files to choose, each ending with its NUL, an empty one
// after the last (null or empty: none).
int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    // Every file given goes to the window, those that cannot be chosen too:
    // its status line says what it left out, from a file manager as from a
    // terminal (the command line has said it on standard error).
    std::vector<std::wstring> files = SplitPathList(commandLine);
    // The transfers report through the main window.
    UseWindowStatusFace();
    // Claimed before any window exists, so that of two copies started at
    // the same moment only one runs. Without a place to keep the claim the
    // copy runs on its own.
    HANDLE claim = CreateMutexW(nullptr, TRUE, L"Zaprel");
    if (claim && GetLastError() == ERROR_ALREADY_EXISTS)
        return HandOverToRunningCopy(files);
    g_hAppInstance = instance;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LoadResource(instance, found));
    int code = (int)DialogBoxIndirectParamW(instance, dialog, nullptr, MainDlgProc, (LPARAM)&files);
    // Nothing of a receive stays hidden: each running one ends as Stop ends
    // it, its bytes under NAME.part, before the process does.
    EndTransfersForExit(EXIT_WAIT_MS);
    return code;
}
