// The program's entry: one copy only, then the main dialog.
#include "app/main_window.h"
#include "app/opened_file.h"
#include "res/resource.h"
#include "shared/status.h"

namespace {
// How long Exit waits for the running transfers to finish writing what they
// took; Stop has closed their connections, so they need only moments.
constexpr DWORD EXIT_WAIT_MS = 10000;
} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    // A running copy (its set-up finished: the title is set) is brought
    // forward instead, and takes the file this copy was opened with.
    HWND running = FindWindowW(L"Dialog", L"Zaprel");
    if (running) {
        if (commandLine && commandLine[0])
            SendFileToRunningCopy(running, commandLine);
        SetForegroundWindow(running);
        return 0;
    }
    g_hAppInstance = instance;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LoadResource(instance, found));
    int code =
        (int)DialogBoxIndirectParamW(instance, dialog, nullptr, MainDlgProc, (LPARAM)commandLine);
    // Nothing of a receive stays hidden: each running one ends as Stop ends
    // it, its bytes under NAME.part, before the process does.
    EndTransfersForExit(EXIT_WAIT_MS);
    return code;
}
