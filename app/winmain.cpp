// The program's entry: one copy only, then the main dialog.
#include <cstdio>

#include "app/main_window.h"
#include "app/opened_file.h"
#include "platform/shell/shell.h"
#include "res/resource.h"

namespace {

// How long a copy that lost the claim waits for the winner's window.
constexpr DWORD WAIT_FOR_RUNNING_MS = 5000;
constexpr DWORD LOOK_AGAIN_MS = 50;

// The running copy (its set-up finished: the title is set) comes forward
// and takes the file this copy was started with.
int HandOverToRunningCopy(LPCWSTR file) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND running = FindWindowW(L"Dialog", L"Zaprel")) {
            if (file && file[0])
                SendFileToRunningCopy(running, file);
            SetForegroundWindow(running);
            return 0;
        }
        if (GetTickCount() - start >= WAIT_FOR_RUNNING_MS)
            break;
        Sleep(LOOK_AGAIN_MS);
    }
    std::fputs("zaprel: another copy is running but its window does not answer\n", stderr);
    return 1;
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    if (commandLine && commandLine[0]) {
        GivenFile given = CheckGivenFile(commandLine);
        if (given != GivenFile::Usable) {
            TellRefusedFile(commandLine, given);
            return 2;
        }
    }
    // Claimed before any window exists, so that of two copies started at
    // the same moment only one runs. Without a place to keep the claim the
    // copy runs on its own.
    HANDLE claim = CreateMutexW(nullptr, TRUE, L"Zaprel");
    if (claim && GetLastError() == ERROR_ALREADY_EXISTS)
        return HandOverToRunningCopy(commandLine);
    g_hAppInstance = instance;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LoadResource(instance, found));
    return (int)DialogBoxIndirectParamW(instance, dialog, nullptr, MainDlgProc,
                                        (LPARAM)commandLine);
}
