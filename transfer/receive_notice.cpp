// SPDX-License-Identifier: MIT
// The desktop notice at the end of a receive.
#include "transfer/receive_notice.h"

#include "platform/desktop/notify.h"
#include "shared/globals.h"

// Both functions fill a zeroed record and pass it to the desktop with the main window's handle;
// here the reason stays null. A receive with no declared size is not reported complete, even when
// whole is true.
void TellDesktopReceiveEnded(LPCWSTR path, bool whole, int64_t declared, int64_t received) {
    SHRECEIVEINFO info = {};
    info.cbSize = sizeof(info);
    info.fComplete = whole && declared > 0;
    info.pszFile = path;
    info.cbDeclared = declared > 0 ? (ULONGLONG)declared : 0;
    info.cbArrived = received > 0 ? (ULONGLONG)received : 0;
    SHNotifyReceive(g_hMainDlg, &info);
}

void TellDesktopReceiveFailed(LPCWSTR path, int64_t declared, int64_t received, LPCWSTR why) {
    SHRECEIVEINFO info = {};
    info.cbSize = sizeof(info);
    info.fComplete = FALSE;
    info.pszFile = path;
    // Negative counts become 0 before the cast, since -1 as an unsigned value would read as an
    // enormous size.
    info.cbDeclared = declared > 0 ? (ULONGLONG)declared : 0;
    info.cbArrived = received > 0 ? (ULONGLONG)received : 0;
    info.pszReason = why;
    SHNotifyReceive(g_hMainDlg, &info);
}
