// SPDX-License-Identifier: MIT
// The receiving mode, and the switch that has the server listen or not.
#include "transfer/receive_mode.h"

#include <chrono>
#include <condition_variable>
#include <cwchar>

#include "platform/base/mutex.h"
#include "shared/nearby_service.h"
#include "shared/status.h"

namespace {

// Keeps the receiving mode and the server's listening socket under one lock, so that a mode change
// and the socket it closes cannot miss each other. The server offers its socket through
// KeepListener and lets go of it through DropListener. SetReceiveMode closes a kept socket when
// receiving goes off and wakes the threads waiting on s_changed. That closing leaves a flag, which
// ListenerTurnedOff reports until the next successful KeepListener or DropListener clears it.
struct ModeName {
    ReceiveMode mode;
    LPCWSTR name;
};
constexpr ModeName kNames[] = {
    {ReceiveMode::Everyone, L"everyone"},
    {ReceiveMode::Ask, L"ask"},
    {ReceiveMode::Off, L"off"},
};

Mutex s_lock;
std::condition_variable s_changed;
ReceiveMode s_mode GUARDED_BY(s_lock) = ReceiveMode::Everyone;
// 0 means that no socket is kept.
SOCKET s_listener GUARDED_BY(s_lock) = 0;
bool s_listenerTurnedOff GUARDED_BY(s_lock) = false;

} // namespace

LPCWSTR ReceiveModeName(ReceiveMode mode) {
    for (const ModeName& n : kNames)
        if (n.mode == mode)
            return n.name;
    // Reached only by a value outside the table; Everyone's row must stay first for this to agree
    // with ReceiveModeFromName.
    return kNames[0].name;
}

ReceiveMode ReceiveModeFromName(LPCWSTR name) {
    for (const ModeName& n : kNames)
        if (name && std::wcscmp(name, n.name) == 0)
            return n.mode;
    return ReceiveMode::Everyone;
}

ReceiveMode CurrentReceiveMode() {
    MutexLock hold(s_lock);
    return s_mode;
}

void SetReceiveMode(ReceiveMode mode) {
    bool listening;
    {
        MutexLock hold(s_lock);
        s_mode = mode;
        // Closed here, the listener wakes the server from its accept.
        if (mode == ReceiveMode::Off && s_listener) {
            closesocket(s_listener);
            s_listener = 0;
            s_listenerTurnedOff = true;
        }
        listening = s_listener != 0;
        // Both waits share s_changed, so all waiters wake and each checks the mode again for
        // itself.
        s_changed.notify_all();
    }
    // Who asks is named as nearby computers know it.
    KeepNearbyNames(mode == ReceiveMode::Ask);
    // The port is closed now; a server turned on again tells once it listens.
    if (mode == ReceiveMode::Off || listening)
        ShowReceiveState();
}

void ShowReceiveState() {
    if (RunningTransferCount() > 0)
        return;
    switch (CurrentReceiveMode()) {
    case ReceiveMode::Everyone:
        SetStatusText(L"Server running");
        break;
    case ReceiveMode::Ask:
        SetStatusText(L"Server running, asks first");
        break;
    case ReceiveMode::Off:
        SetStatusText(L"Receiving is off");
        break;
    }
}

void WaitWhileReceivingOff() {
    MutexLock hold(s_lock);
    while (s_mode == ReceiveMode::Off)
        hold.Wait(s_changed);
}

bool PauseUnlessReceivingOff(DWORD milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MutexLock hold(s_lock);
    // The deadline is fixed before the loop, so a change from Everyone to Ask wakes the wait
    // without lengthening it.
    while (s_mode != ReceiveMode::Off && hold.WaitUntil(s_changed, until)) {
    }
    return s_mode != ReceiveMode::Off;
}

bool KeepListener(SOCKET listener) {
    MutexLock hold(s_lock);
    // Checked under the lock that SetReceiveMode holds: either Off is seen here, or a later Off
    // finds the socket kept. On false the socket is left open with the caller.
    if (s_mode == ReceiveMode::Off)
        return false;
    s_listener = listener;
    s_listenerTurnedOff = false;
    return true;
}

bool ListenerTurnedOff() {
    MutexLock hold(s_lock);
    return s_listenerTurnedOff;
}

void DropListener() {
    MutexLock hold(s_lock);
    s_listener = 0;
    s_listenerTurnedOff = false;
}
