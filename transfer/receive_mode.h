// SPDX-License-Identifier: MIT
// Who may send files to this copy: everyone, only those the user accepts,
// or nobody (the server does not listen at all). Sending works in every mode.
#pragma once

#include "platform/net/winsock.h"

enum class ReceiveMode { Everyone, Ask, Off };

// The mode's word in the "Receive" setting: "everyone", "ask" or "off".
LPCWSTR ReceiveModeName(ReceiveMode mode);
// A setting's word as a mode; a word it does not know reads as everyone.
ReceiveMode ReceiveModeFromName(LPCWSTR name);

// The mode in force (any thread).
ReceiveMode CurrentReceiveMode();
// Puts a mode in force for the connections that come from now on; running
// receives run on. Turning receiving off closes the listening socket at
// once; turning it on again has the server listen again. While no transfer
// runs the status line says which.
void SetReceiveMode(ReceiveMode mode);

// ---- The server's side of the mode ----
// The status line for the mode in force: "Server running" (with ", asks
// first" when it asks) while the server listens, "Receiving is off" once it
// has stopped; unless a transfer runs, whose texts have the line then.
void ShowReceiveState();
// Waits while receiving is off.
void WaitWhileReceivingOff();
// Waits up to milliseconds; false when receiving is off (at once when it
// is turned off meanwhile).
bool PauseUnlessReceivingOff(DWORD milliseconds);
// The listening socket that turning receiving off closes. False, with
// nothing kept, when receiving is off already.
bool KeepListener(SOCKET listener);
// Whether turning receiving off closed the kept listener.
bool ListenerTurnedOff();
// Forgets the kept listener.
void DropListener();
