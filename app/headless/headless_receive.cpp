// SPDX-License-Identifier: MIT
// zaprel receive: the window's server and receive workers with no window,
// until the program is asked to end.
#include <vector>

#include "app/headless/exit_request.h"
#include "app/headless/headless.h"
#include "app/headless/receiver_claim.h"
#include "app/headless/recipient.h"
#include "app/headless/store_choice.h"
#include "app/headless/terminal_face.h"
#include "app/headless/terminal_lines.h"
#include "platform/instance/instance.h"
#include "shared/status.h"
#include "transfer/receive_from.h"
#include "transfer/server.h"

namespace {

// How long the end waits for the running receives to put what they took
// under NAME.part, as Exit does; their connections are closed by then.
constexpr DWORD EXIT_WAIT_MS = 10000;
// How long the receiver's own claim is tried for: another copy that looks
// whether it is held holds it for a moment.
constexpr int CLAIM_TRIES = 100;
constexpr DWORD CLAIM_RETRY_MS = 10;

// One copy receives per user: this one, or the other says so.
bool ClaimTheReceiver() {
    HANDLE claim = CreateMutexW(nullptr, TRUE, L"Zaprel");
    if (claim && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (OpenMutexW(SYNCHRONIZE, FALSE, RECEIVER_CLAIM_NAME))
            WriteErrorLine(L"zaprel: zaprel receive already runs for this user; one receiver "
                           L"at a time");
        else
            WriteErrorLine(L"zaprel: Zaprel already runs for this user and receives in its "
                           L"window; one receiver at a time");
        return false;
    }
    // Copies that find the program running see that no window will answer.
    for (int i = 0; i < CLAIM_TRIES; ++i) {
        HANDLE own = CreateMutexW(nullptr, TRUE, RECEIVER_CLAIM_NAME);
        if (!own || GetLastError() != ERROR_ALREADY_EXISTS)
            break;
        Sleep(CLAIM_RETRY_MS);
    }
    return true;
}

DWORD RunServer(LPVOID) {
    ServerThread(nullptr);
    // It ends only when it cannot run (it has said why): so does the program.
    RequestExit();
    return 0;
}

std::wstring Joined(const std::vector<std::wstring>& addresses) {
    std::wstring text;
    for (const std::wstring& a : addresses)
        text += (text.empty() ? L"" : L", ") + a;
    return text;
}

} // namespace

int ReceiveWithoutWindow(const ConsoleCommand& command) {
    if (!ClaimTheReceiver())
        return 1;
    std::wstring why;
    const std::wstring store = ChooseStoreDirectory(command.store, &why);
    if (store.empty()) {
        WriteErrorLine(L"zaprel: " + why);
        return 1;
    }
    std::vector<uint32_t> only;
    for (const std::wstring& address : command.from)
        only.push_back(AddressOfDotted(address));
    TakeFilesOnlyFrom(only);
    UseTerminalFace(TerminalRole::Receiver, store);
    if (!CatchExitRequests(false)) {
        WriteErrorLine(L"zaprel: cannot catch the signals that end it");
        return 1;
    }
    WriteErrorLine(L"zaprel: receiving into " + HostPathText(store) +
                   (command.from.empty() ? L"" : L" from " + Joined(command.from) + L" only"));
    if (!CreateThread(nullptr, 0, RunServer, nullptr, 0, nullptr)) {
        WriteErrorLine(L"zaprel: cannot start the server");
        return 1;
    }
    const bool asked = WaitForExitRequest();
    // Nothing of a receive stays hidden: each running one ends as Stop ends
    // it, its bytes under NAME.part, before the process does.
    EndTransfersForExit(EXIT_WAIT_MS);
    return asked ? 0 : 1;
}
