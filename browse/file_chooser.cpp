// Placeholder until the file chooser lands.
#include "browse/file_chooser.h"

WCHAR g_szBrowsePath[MAX_PATH] = L"\\";

BOOL FileDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
