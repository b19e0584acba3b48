// SPDX-License-Identifier: MIT
// The About box.
#include "app/commands.h"
#include "app/main_window.h"

// Shows a modal message box owned by the main window, so control returns only once it is closed.
void ShowAboutBox() {
    MessageBoxW(g_hMainDlg,
                L"Zaprel v1.1\n"
                L"Made by Velstro.\n"
                L"Copyright (c) 2026 Velstro.\n"
                L"Free software under the MIT licence.",
                L"About", MB_OK);
}
