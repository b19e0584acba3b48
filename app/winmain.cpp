// The program's entry: one copy only, then the main dialog.
#include "app/main_window.h"
#include "res/resource.h"

// The command line holds the one file argument as a device path, or is empty.
int WinMain(HINSTANCE instance, LPWSTR commandLine) {
    (void)commandLine;
    // A running copy (its set-up finished: the title is set) is brought forward instead.
    HWND running = FindWindowW(L"Dialog", L"Zaprel");
    if (running) {
        SetForegroundWindow(running);
        return 0;
    }
    g_hAppInstance = instance;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LoadResource(instance, found));
    return (int)DialogBoxIndirectParamW(instance, dialog, nullptr, MainDlgProc, 0);
}

// The entry without a command line, as the tests run the program.
int WinMain(HINSTANCE instance) {
    WCHAR none[] = L"";
    return WinMain(instance, none);
}
