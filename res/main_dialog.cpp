// SPDX-License-Identifier: MIT
// The main dialog IDD_MAIN.
#include "platform/ui.h"
#include "res/resource.h"

namespace {

// Lays out the main dialog as constant data and registers it under IDD_MAIN during static
// initialization. The styles feed the control rows, the template points at the rows, and the
// registration takes the template's address.
const DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
const DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Positions are in dialog units. Rows reach x = 154 at most (65 + 89, 139 + 15, 86 + 68), leaving
// a margin of 7 in the width of 161. Row order is also the Tab order among the WS_TABSTOP
// controls.
const DLGITEMTEMPLATEW kItems[] = {
    {WC_EDITW, L"", IDC_LOCAL_IP, kEdit | ES_READONLY, 0, 65, 7, 89, 14},
    {WC_EDITW, L"", IDC_RECIPIENT_IP, kEdit | WS_BORDER, 0, 65, 23, 89, 14},
    {WC_EDITW, L"", IDC_FILE_PATH, kEdit | WS_BORDER | ES_READONLY, 0, 7, 54, 127, 14},
    {WC_BUTTONW, L"...", IDC_BROWSE_FILE, kButton, 0, 139, 54, 15, 14},
    {WC_BUTTONW, L"Stop", IDC_STOP, kButton, 0, 7, 72, 68, 14},
    {WC_BUTTONW, L"Send file", IDC_SEND, kButton, 0, 86, 72, 68, 14},
    {WC_EDITW, L"", IDC_STORE_PATH, kEdit | WS_BORDER | ES_READONLY, 0, 7, 120, 127, 14},
    {WC_BUTTONW, L"...", IDC_BROWSE_DIR, kButton, 0, 139, 120, 15, 14},
    {WC_STATICW, L"", IDC_STATUS, kLabel, 0, 7, 145, 147, 10},
    {PROGRESS_CLASSW, L"", IDC_PROGRESS, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 7, 158, 147, 6},
    {WC_STATICW, L"Your IP:", IDC_STATIC_ID, kLabel, 0, 7, 10, 40, 8},
    {WC_STATICW, L"Recepient IP:", IDC_STATIC_ID, kLabel, 0, 7, 26, 53, 8},
    {WC_STATICW, L"Choose file:", IDC_STATIC_ID, kLabel, 0, 7, 44, 147, 8},
    {WC_STATICW, L"File store path:", IDC_STATIC_ID, kLabel, 0, 7, 110, 147, 8},
};

const DLGTEMPLATEW kMainDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
    0,
    0,
    0,
    161,
    167,
    L"Dialog",
    8,
    L"MS Shell Dlg",
    sizeof(kItems) / sizeof(kItems[0]),
    kItems,
};

// The size covers the template alone, not the rows it points to.
const bool kRegistered = RegisterResource(RT_DIALOG, IDD_MAIN, &kMainDialog, sizeof(kMainDialog));

} // namespace
