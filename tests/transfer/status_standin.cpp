// Stands in for the program's status surface while the window system is not
// yet built; the tests link the real one as soon as it exists.
#include "app/main_window.h"
#include "app/status.h"
#include "platform/ui/controls.h"
#include "res/resource.h"

std::atomic<bool> g_bCanceled{false};
std::atomic<SOCKET> g_sockSend{0};
std::atomic<SOCKET> g_sockReceive{0};

void SetIdleState(BOOL idle) {
    EnableMenuItem(g_hCommandMenu, IDM_SEND, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(g_hCommandMenu, IDM_STOP, MF_BYCOMMAND | (idle ? MF_GRAYED : MF_ENABLED));
    EnableWindow(GetDlgItem(g_hMainDlg, IDC_SEND), idle);
    EnableWindow(GetDlgItem(g_hMainDlg, IDC_STOP), !idle);
}

void ShowError(LPCWSTR text) {
    SetIdleState(TRUE);
    MessageBoxW(g_hMainDlg, text, L"Error!", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void SetStatusText(LPCWSTR text) {
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STATUS), text);
}

void SetProgressPos(int percent) {
    SendDlgItemMessageW(g_hMainDlg, IDC_PROGRESS, PBM_SETPOS, (WPARAM)percent, 0);
}

void CancelTransfers() {
    g_bCanceled = true;
    if (SOCKET s = g_sockReceive.exchange(0))
        closesocket(s);
    if (SOCKET s = g_sockSend.exchange(0))
        closesocket(s);
    SetProgressPos(0);
    SetStatusText(L"Canceled.");
}
