// SPDX-License-Identifier: MIT
// The receiving mode, and the switch that has the server listen or not.
#include "transfer/receive_mode.h"

#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <mutex>

#include "shared/nearby_service.h"
#include "shared/status.h"

namespace {

struct ModeName {
    ReceiveMode mode;
    LPCWSTR name;
};
constexpr ModeName kNames[] = {
    {ReceiveMode::Everyone, L"everyone"},
    {ReceiveMode::Ask, L"ask"},
    {ReceiveMode::Off, L"off"},
};

std::mutex s_lock; // guards everything below
std::condition_variable s_changed;
ReceiveMode s_mode = ReceiveMode::Everyone;
SOCKET s_listener = 0;
bool s_listenerTurnedOff = false;

} // namespace

LPCWSTR ReceiveModeName(ReceiveMode mode) {
    for (const ModeName& n : kNames)
        if (n.mode == mode)
            return n.name;
    return kNames[0].name;
}

ReceiveMode ReceiveModeFromName(LPCWSTR name) {
    for (const ModeName& n : kNames)
        if (name && std::wcscmp(name, n.name) == 0)
            return n.mode;
    return ReceiveMode::Everyone;
}

ReceiveMode CurrentReceiveMode() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_mode;
}

void SetReceiveMode(ReceiveMode mode) {
    bool listening;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_mode = mode;
        // Closed here, the listener wakes the server from its accept.
        if (mode == ReceiveMode::Off && s_listener) {
            closesocket(s_listener);
            s_listener = 0;
            s_listenerTurnedOff = true;
        }
        listening = s_listener != 0;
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
    std::unique_lock<std::mutex> hold(s_lock);
    s_changed.wait(hold, [] { return s_mode != ReceiveMode::Off; });
}

bool PauseUnlessReceivingOff(DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(s_lock);
    s_changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                       [] { return s_mode == ReceiveMode::Off; });
    return s_mode != ReceiveMode::Off;
}

bool KeepListener(SOCKET listener) {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_mode == ReceiveMode::Off)
        return false;
    s_listener = listener;
    s_listenerTurnedOff = false;
    return true;
}

bool ListenerTurnedOff() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_listenerTurnedOff;
}

void DropListener() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_listener = 0;
    s_listenerTurnedOff = false;
}
