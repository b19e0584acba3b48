// The main window's globals, written on the UI thread before any other thread starts.
#include "app/main_window.h"

HINSTANCE g_hAppInstance = nullptr;
HWND g_hMainDlg = nullptr;
HMENU g_hCommandMenu = nullptr;
