// Placeholder until the directory chooser lands.
#include "browse/dir_chooser.h"

BOOL DirDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
