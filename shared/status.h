// The surface through which the transfers report: busy state, status line,
// progress bar, error box, and the Stop command with the state it acts on.
#pragma once

#include <atomic>

#include "platform/net/winsock.h"
#include "platform/window/windows.h"

// Set by Stop, cleared by each transfer worker as its first step.
extern std::atomic<bool> g_bCanceled;
// The socket of the send in progress and of the latest receive; 0 = none.
// Stop takes a socket out of its global (exchange with 0) and closes what it
// took. A worker that ends takes its own socket out only while the global still
// names it (compare_exchange) and closes it; closing a handle that Stop closed
// already fails harmlessly, since handles are never reused.
extern std::atomic<SOCKET> g_sockSend;
extern std::atomic<SOCKET> g_sockReceive;

void SetIdleState(BOOL idle);
void ShowError(LPCWSTR text);
void SetStatusText(LPCWSTR text);
void SetProgressPos(int percent);
void CancelTransfers();
