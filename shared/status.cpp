// The status surface: busy state, status line, progress bar, error box, Stop.
#include "shared/status.h"
#include "res/resource.h"
#include "shared/globals.h"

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
    SendDlgItemMessageW(g_hMainDlg, IDC_PROGRESS, PBM_SETPOS, percent, 0);
}

void CancelTransfers() {
    // The flag first: a worker woken by its closed socket must find it set.
    g_bCanceled = true;
    // Taking the handle out of its global means Stop closes a socket at most once.
    if (SOCKET s = g_sockReceive.exchange(0))
        closesocket(s);
    if (SOCKET s = g_sockSend.exchange(0))
        closesocket(s);
    SetProgressPos(0);
    SetStatusText(L"Canceled.");
}
