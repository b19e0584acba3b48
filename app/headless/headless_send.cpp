// SPDX-License-Identifier: MIT
// zaprel send: each file as the window's Send sends it, one after another,
// each over a connection of its own, with one result line each.
#include <string>

#include "app/headless/exit_request.h"
#include "app/headless/headless.h"
#include "app/headless/recipient.h"
#include "app/headless/terminal_face.h"
#include "app/headless/terminal_lines.h"
#include "shared/file_name.h"
#include "shared/status.h"
#include "transfer/error_hints.h"
#include "transfer/file_length.h"
#include "transfer/send.h"

namespace {

const WCHAR kRateFormat[] = L"Sending (%6.2f kb/sec)";

// Sends one file to the target; true when it was sent.
bool SendOne(const std::wstring& path, SendTarget& target, const std::wstring& to) {
    const std::wstring name = FileNameOf(path);
    const int64_t size = GetFileLength(path.c_str());
    BeginProgressLine(name);
    // A transfer of its own for Stop (Ctrl+C) to reach, as each file of the
    // window's queue is.
    TransferScope transfer(TransferKind::Send);
    const SendSteps steps = {L"Sending", kRateFormat, L"Sending (waiting for the receiver)",
                             L"Waiting for the receiver"};
    std::wstring reason;
    const DWORD start = GetTickCount();
    const SendEnd end = SendFile(path.c_str(), target, steps, &reason);
    const DWORD elapsed = GetTickCount() - start;
    EndProgressLine();
    if (end == SendEnd::Sent) {
        WriteOutputLine(SentLine(name, size, to, elapsed));
        return true;
    }
    if (end == SendEnd::Canceled)
        reason = L"stopped";
    WriteErrorLine(NotSentLine(name, to, OneLine(reason)));
    return false;
}

// UTF-8 text as wide text; a byte that is no UTF-8 (a name that is not)
// shows as '?'.
std::wstring WideText(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(),
                                (int)wide.size());
    if (n > 0) {
        wide.resize((size_t)n - 1);
        return wide;
    }
    wide.clear();
    for (char c : text)
        wide += (unsigned char)c < 0x80 ? (WCHAR)c : L'?';
    return wide;
}

} // namespace

int SendWithoutWindow(const ConsoleCommand& command) {
    // Ctrl+C stops the file that goes and every one after it.
    if (!CatchExitRequests(true)) {
        WriteErrorLine(L"zaprel: cannot catch the signals that end it");
        return 1;
    }
    const std::wstring address = LookUpRecipient(command.host);
    const std::wstring to = address.empty() || address == command.host
                                ? command.host
                                : command.host + L" (" + address + L")";
    UseTerminalFace(TerminalRole::Sender);
    // Looked up once, for every file.
    SendTarget target;
    target.typed = address;
    if (!address.empty()) {
        target.address = AddressOfDotted(address);
        target.resolved = true;
    }
    bool all = true;
    for (const ConsoleFile& file : command.files) {
        if (!file.refused.empty()) {
            WriteErrorLine(L"not sent: " + WideText(file.refused));
            all = false;
        } else if (address.empty()) {
            WriteErrorLine(NotSentLine(FileNameOf(file.path), to, UNKNOWN_HOST_HINT));
            all = false;
        } else if (!SendOne(file.path, target, to)) {
            all = false;
        }
    }
    return all ? 0 : 1;
}
