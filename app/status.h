// The surface through which the transfers report: busy state, status line,
// progress bar, error box, and the Stop command with the state it acts on.
#pragma once

#include <atomic>

#include "platform/net/winsock.h"
#include "platform/ui/windows.h"

// Set by Stop, cleared by each transfer worker as its first step.
extern std::atomic<bool> g_bCanceled;
// The socket of the send in progress and of the latest receive; 0 = none.
extern std::atomic<SOCKET> g_sockSend;
extern std::atomic<SOCKET> g_sockReceive;

void SetIdleState(BOOL idle);
void ShowError(LPCWSTR text);
void SetStatusText(LPCWSTR text);
void SetProgressPos(int percent);
void CancelTransfers();
