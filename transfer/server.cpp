// SPDX-License-Identifier: MIT
// The listener on TCP port 2904: the accepted connections go to receive
// workers, within the receive budget.
#include "transfer/server.h"

#include <atomic>
#include <cstring>
#include <cwchar>

#include "platform/net/winsock.h"
#include "shared/nearby_service.h"
#include "shared/notice.h"
#include "shared/status.h"
#include "transfer/error_hints.h"
#include "transfer/header.h"
#include "transfer/limits.h"
#include "transfer/receive_budget.h"
#include "transfer/receive_listener.h"
#include "transfer/receive_mode.h"
#include "transfer/receive_workers.h"
#include "transfer/recover.h"

namespace {

// How long the server waits before accepting again after a failure that
// leaves the listening socket as it was (no descriptors or memory left, a
// connection gone before it was taken, a network that went down).
constexpr DWORD ACCEPT_RETRY_MS = 50;

// Only a listening socket that no longer works ends the server; every other
// failure passes, as accept(2) advises.
bool IsBrokenListener(int error) {
    return error == WSAEBADF || error == WSAEINVAL || error == WSAENOTSOCK ||
           error == WSAEOPNOTSUPP;
}

// hint, when given, adds a line in plain words for the error number.
void StartupFailed(const WCHAR* format, SOCKET listener, bool cleanup,
                   LPCWSTR (*hint)(int) = nullptr) {
    const int error = WSAGetLastError();
    WCHAR text[128];
    std::swprintf(text, 128, format, error);
    if (hint)
        AppendErrorHint(text, 128, hint(error));
    ShowError(text);
    SetStatusText(L"Cannot start server");
    ReleaseNotices();
    if (cleanup) {
        closesocket(listener);
        WSACleanup();
    }
}

// The first "Error bind" box of a port held by another program; the server
// goes on trying meanwhile, and closes the box once it has the port.
std::atomic<bool> s_portTaken{false};
std::atomic<bool> s_portBoxDone{true};

DWORD ShowPortTakenBox(LPVOID text) {
    if (s_portTaken)
        ShowError(static_cast<LPCWSTR>(text));
    s_portBoxDone = true;
    return 0;
}

// How long the server waits for the box thread to open its box before it
// closes it.
constexpr DWORD PORT_BOX_CLOSE_MS = 5000;
constexpr DWORD PORT_BOX_LOOK_MS = 20;

// The port is this copy's now: the box that said it was taken goes, once it
// has opened (its thread may still be on its way to it).
void ClosePortTakenBox(LPCWSTR text) {
    s_portTaken = false;
    const DWORD start = GetTickCount();
    while (!s_portBoxDone && GetTickCount() - start < PORT_BOX_CLOSE_MS) {
        WithdrawError(text);
        Sleep(PORT_BOX_LOOK_MS);
    }
}

// A listening socket bound to the port, or INVALID_SOCKET with the socket
// layer's error set. While another program holds the port it tries again
// every few seconds, and says so, with one box the first time; it gives up
// when receiving is turned off meanwhile.
SOCKET BindListener(const TransferLimits& limits) {
    static WCHAR s_portTakenText[128];
    bool told = false;
    for (;;) {
        // A socket that could not be made fails its bind, and is reported so.
        SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local;
        std::memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = INADDR_ANY;
        local.sin_port = htons(TRANSFER_PORT);
        if (bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != SOCKET_ERROR) {
            if (told)
                ClosePortTakenBox(s_portTakenText);
            return listener;
        }
        const int error = WSAGetLastError();
        if (error != WSAEADDRINUSE) {
            StartupFailed(L"Error bind %d\n", listener, true, BindErrorHint);
            return INVALID_SOCKET;
        }
        closesocket(listener);
        if (!told) {
            told = true;
            SetStatusText(L"Port 2904 is in use; trying again.");
            ReleaseNotices();
            std::swprintf(s_portTakenText, 128, L"Error bind %d\n", error);
            AppendErrorHint(s_portTakenText, 128, BindErrorHint(error));
            s_portTaken = true;
            s_portBoxDone = false;
            if (!CreateThread(nullptr, 0, ShowPortTakenBox, s_portTakenText, 0, nullptr))
                s_portBoxDone = true;
        }
        if (!PauseUnlessReceivingOff(limits.portRetryMs))
            return INVALID_SOCKET;
    }
}

// Listens on the port and announces this copy, once receiving is on: waits
// while it is off. INVALID_SOCKET when the server cannot start (the user is
// told).
SOCKET StartListening(const TransferLimits& limits) {
    for (;;) {
        if (CurrentReceiveMode() == ReceiveMode::Off) {
            ShowReceiveState();
            ReleaseNotices();
            WaitWhileReceivingOff();
        }
        SOCKET listener = BindListener(limits);
        if (listener == INVALID_SOCKET) {
            if (CurrentReceiveMode() == ReceiveMode::Off)
                continue;
            return INVALID_SOCKET;
        }
        if (listen(listener, SOMAXCONN) == SOCKET_ERROR) {
            StartupFailed(L"Error listen %d\n", listener, true);
            return INVALID_SOCKET;
        }
        PrepareListener(listener);
        // Turned off just now: the port closes again at once.
        if (!KeepListener(listener)) {
            closesocket(listener);
            continue;
        }
        ShowReceiveState();
        ReleaseNotices();
        // Nearby computers find this copy while it listens.
        AnnounceThisCopy(TRANSFER_PORT);
        return listener;
    }
}

// The port closes and nearby computers no longer find this copy.
void StopListening(SOCKET listener) {
    WithdrawThisCopy();
    closesocket(listener);
    DropListener();
}

// Starts a receive worker for the address. While no thread can be had, it
// tries again for a few seconds; then the worker's place is given back.
void StartReceive(ULONG from, const TransferLimits& limits) {
    DWORD started = GetTickCount();
    while (!RunReceiveWorker(from)) {
        if (GetTickCount() - started >= limits.threadGiveUpMs) {
            WorkerNotStarted(from);
            return;
        }
        Sleep(limits.threadRetryMs);
    }
}

} // namespace

DWORD ServerThread(LPVOID) {
    SetStatusText(L"Server starting");
    WSADATA data;
    if (WSAStartup(0x0202, &data) != 0) {
        StartupFailed(L"WSAStart error %d\n", INVALID_SOCKET, false);
        return (DWORD)-1;
    }
    const TransferLimits limits = CurrentTransferLimits();
    // What a crash or a kill left hidden in the store comes to light first.
    RecoverUnfinishedReceives();
    SOCKET listener = StartListening(limits);
    if (listener == INVALID_SOCKET)
        return (DWORD)-1;

    // Connections wait in the listen queue while the receives have no room.
    SetUpReceiveBudget();
    for (;;) {
        WaitForReceiveRoom();
        sockaddr_in peer;
        int peerLength = sizeof peer;
        SOCKET connection = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (connection == INVALID_SOCKET) {
            // Receiving was turned off: nothing listens until it is on again.
            if (ListenerTurnedOff()) {
                StopListening(listener);
                listener = StartListening(limits);
                if (listener == INVALID_SOCKET)
                    return (DWORD)-1;
                continue;
            }
            if (IsBrokenListener(WSAGetLastError()))
                break;
            Sleep(ACCEPT_RETRY_MS);
            continue;
        }
        // A worker of the address owns the connection from then on.
        switch (AdmitConnection(peer.sin_addr.s_addr, connection, limits)) {
        case Admission::Start:
            StartReceive(peer.sin_addr.s_addr, limits);
            break;
        case Admission::Queued:
            break;
        case Admission::Refused:
            closesocket(connection);
            break;
        }
    }
    // The socket layer stays started: receive workers may still be running.
    // The user is told that nothing more will be received.
    StopListening(listener);
    SetStatusText(L"Cannot start server");
    return 0;
}
