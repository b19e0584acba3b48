// SPDX-License-Identifier: MIT
// The send worker: the files chosen at a press of Send to the recipient typed
// then.
#include "transfer/send.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

#include "platform/base/mutex.h"
#include "platform/fs/attributes.h"
#include "platform/fs/stdio.h"
#include "platform/net/winsock.h"
#include "shared/globals.h"
#include "shared/status.h"
#include "transfer/chunks.h"
#include "transfer/error_hints.h"
#include "transfer/file_length.h"
#include "transfer/header.h"
#include "transfer/limits.h"
#include "transfer/progress.h"
#include "transfer/send_queue.h"
#include "transfer/send_watch.h"
#include "transfer/verdict.h"

namespace {

const WCHAR kRateFormat[] = L"Sending (%6.2f kb/sec)";
const WCHAR kNotSent[] = L"File not sent.";
// The recipient in UTF-8: up to four bytes a character.
constexpr int NARROW_RECIPIENT_SIZE = RECIPIENT_MAX_CHARS * 4 + 1;
// An error box text: its first line with the recipient, and one line more.
constexpr int MESSAGE_SIZE = 512;

// A connect with no answer gives up after this long.
constexpr DWORD CONNECT_LIMIT_SECONDS = 15;

// The sends running now; the recipient field is read-only while there are
// any. The lock keeps the field's changes in the order of the count's.
Mutex s_sendingLock;
std::atomic<int> s_sending{0};

// Releases the worker's socket and the socket layer. Stop, or the watch, may
// have closed the socket first; the layer's handles are never reused, so
// closing it again here fails harmlessly.
void Release(SOCKET s) {
    SetTransferSocket(0);
    closesocket(s);
    WSACleanup();
}

// A text of spaces alone names no computer either.
bool IsBlank(const std::wstring& text) {
    for (wchar_t c : text)
        if (c != L' ' && c != L'\t')
            return false;
    return true;
}

enum class Resolved { Found, NotFound, Stopped };

// The recipient's address in network order: a dotted address, or the first
// address of a host name. Stop (which closes sock) ends the lookup at once.
Resolved ResolveRecipient(SOCKET sock, const std::wstring& recipient, ULONG* address) {
    char narrow[NARROW_RECIPIENT_SIZE];
    if (recipient.size() > (size_t)RECIPIENT_MAX_CHARS ||
        WideCharToMultiByte(CP_ACP, 0, recipient.c_str(), -1, narrow, sizeof narrow, nullptr,
                            nullptr) <= 0)
        return Resolved::NotFound;
    ULONG dotted = inet_addr(narrow);
    if (dotted != INADDR_NONE) {
        *address = dotted;
        return Resolved::Found;
    }
    // Without a socket nothing can stop the lookup; the connect then reports
    // the missing socket.
    hostent* host =
        sock != INVALID_SOCKET ? WSAGetHostByNameWhileOpen(sock, narrow) : gethostbyname(narrow);
    if (TransferStopped())
        return Resolved::Stopped;
    if (!host || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0])
        return Resolved::NotFound;
    std::memcpy(address, host->h_addr_list[0], 4);
    return Resolved::Found;
}

// How the wait for the receiver's close ended.
enum class Closed { Orderly, Refused, Broken };

// The sender's end: no more bytes go out, and the receiver, which reads to
// that end, closes once it has kept them all. A receiver that could not keep
// the file resets the connection instead. The watch bounds the wait; without
// one the receive timeout does.
Closed WaitForReceiverClose(SOCKET sock, char* buffer, SendWatch& watch, bool watched,
                            LPCWSTR closingText, const TransferLimits& limits) {
    if (shutdown(sock, SD_SEND) == SOCKET_ERROR)
        return WSAGetLastError() == WSAENOTCONN ? Closed::Refused : Closed::Broken;
    watch.Closing(closingText);
    if (!watched) {
        const DWORD wait = limits.sendCloseWaitMs;
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait),
                   sizeof wait);
    }
    // Whatever the receiver says meanwhile is not ours to read.
    for (;;) {
        int n = recv(sock, buffer, TRANSFER_CHUNK, 0);
        if (n == 0)
            return Closed::Orderly;
        if (n < 0)
            return WSAGetLastError() == WSAECONNRESET ? Closed::Refused : Closed::Broken;
    }
}

// Why a file whose data began did not get there.
LPCWSTR ShortReason(WatchEnd watched, bool allOut, bool fileFailed, Closed closed) {
    if (watched == WatchEnd::Stalled)
        return L"The receiver stopped taking the file.";
    if (watched == WatchEnd::NotConfirmed)
        return L"The receiver did not confirm that it has the whole file.";
    if (fileFailed)
        return L"The file could not be read to its end: it may have changed while it was sent.";
    if (!allOut)
        return L"The connection broke off before the whole file was sent.";
    if (closed == Closed::Refused)
        return L"The receiver did not keep the file: it refused it or could not store it.";
    return L"The receiver did not confirm that it has the whole file.";
}

// Why a chosen file cannot be sent, as its box says it; empty when it can.
std::wstring CheckFile(LPCWSTR path, int64_t* fileSize, char* name) {
    size_t pathLength = wcslen(path);
    *fileSize = pathLength > MAX_PATH - 1 ? -1 : GetFileLength(path);
    if (*fileSize == 0)
        return L"File is empty!";
    if (*fileSize < 0) {
        if (pathLength <= MAX_PATH - 1 && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            return L"File is not readable.\nIt is no longer there: it was moved or deleted.";
        return L"File is not readable.";
    }
    TransferName named = TransferNameFromPath(path, name);
    if (named == TransferName::TooLong)
        return L"File name is too long to send: at most 259 bytes in UTF-8.";
    if (named == TransferName::NotText)
        return L"File name cannot be sent: it is not valid text.";
    if (named == TransferName::LineBreak)
        return L"File name cannot be sent: it holds a line break. Rename the file and choose it "
               L"again.";
    return {};
}

// Ends a send whose data began short of "File sent.": the bar shows what left
// this computer.
SendEnd EndShort(int64_t left, int64_t fileSize, std::wstring* reason, LPCWSTR why) {
    ShowTransferProgress(left, fileSize);
    *reason = why;
    return SendEnd::Short;
}

// A single file: its outcome on the status line, and why it failed in a box.
void TellOutcome(SendEnd end, const std::wstring& reason) {
    switch (end) {
    case SendEnd::Sent:
        ShowVerdict(true, L"File sent.", kNotSent);
        return;
    case SendEnd::Short:
        if (ShowVerdict(false, L"File sent.", kNotSent))
            ShowError(reason.c_str());
        return;
    case SendEnd::NotConnected:
    case SendEnd::Unresolved:
        SetStatusText(kNotSent);
        ShowError(reason.c_str());
        return;
    case SendEnd::Refused:
        ShowError(reason.c_str());
        return;
    case SendEnd::Canceled:
        // "Canceled." stays.
        return;
    }
}

} // namespace

std::wstring CheckSendOrder(const SendOrder& order) {
    if (order.files.empty() || order.files.front().empty())
        return L"You must choose file.";
    if (IsBlank(order.recipient))
        return L"Type the other computer's address.";
    return {};
}

SendEnd SendFile(LPCWSTR path, SendTarget& target, const SendSteps& steps, std::wstring* reason) {
    int64_t fileSize = 0;
    char name[TRANSFER_NAME_MAX + 1];
    *reason = CheckFile(path, &fileSize, name);
    if (!reason->empty())
        return SendEnd::Refused;

    WCHAR message[MESSAGE_SIZE];
    WSADATA data;
    if (WSAStartup(0x0202, &data) != 0) {
        std::swprintf(message, MESSAGE_SIZE, L"WSAStart error %d\n", WSAGetLastError());
        *reason = message;
        return SendEnd::Refused;
    }
    // A socket that could not be made fails its connect, and is reported so.
    const SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    SetTransferSocket(sock);
    // Stop may have come before the socket was there to close.
    if (TransferStopped()) {
        Release(sock);
        return SendEnd::Canceled;
    }
    StartTransferProgress();
    SetStatusText(L"Connecting");

    if (!target.resolved) {
        Resolved resolved = ResolveRecipient(sock, target.typed, &target.address);
        if (resolved == Resolved::Stopped) {
            Release(sock);
            return SendEnd::Canceled;
        }
        if (resolved == Resolved::NotFound) {
            Release(sock);
            std::swprintf(message, MESSAGE_SIZE, L"Invalid address %ls\n", target.typed.c_str());
            AppendErrorHint(message, MESSAGE_SIZE, UNKNOWN_HOST_HINT);
            *reason = message;
            return SendEnd::Unresolved;
        }
        target.resolved = true;
    }
    sockaddr_in remote;
    std::memset(&remote, 0, sizeof remote);
    remote.sin_family = AF_INET;
    remote.sin_port = htons(TRANSFER_PORT);
    remote.sin_addr.s_addr = target.address;
    const DWORD limit = CONNECT_LIMIT_SECONDS;
    setsockopt(sock, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&limit), sizeof limit);
    if (connect(sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        Release(sock);
        // A connect that Stop broke off is no error to show: "Canceled." stays.
        if (TransferStopped())
            return SendEnd::Canceled;
        std::swprintf(message, MESSAGE_SIZE, L"Connect error %d\n", error);
        AppendErrorHint(message, MESSAGE_SIZE, ConnectErrorHint(error));
        *reason = message;
        return SendEnd::NotConnected;
    }
    FILE* file = _wfopen(path, L"rb");
    if (!file) {
        Release(sock);
        *reason = L"Cannot read file!";
        return SendEnd::NotConnected;
    }

    const TransferLimits limits = CurrentTransferLimits();
    const int64_t headerBytes = SendTransferHeader(sock, path, fileSize);
    RateWindow rate;
    rate.Restart(GetTickCount());
    SetStatusText(steps.sendingText);
    SendWatch watch(sock, steps.stalledText, limits);
    const bool watched = watch.Start(headerBytes);

    char chunk[TRANSFER_CHUNK];
    bool fileFailed = false;
    int64_t sent = SendChunks(
        sock, file, chunk, fileSize, rate, steps.rateFormat,
        [&](int64_t total) { watch.Handed(headerBytes + total); }, &fileFailed);
    std::fclose(file);
    // The file is sent once the receiver has kept every byte: it closes then.
    const bool allOut = sent == fileSize;
    Closed closed = Closed::Broken;
    if (allOut)
        closed = WaitForReceiverClose(sock, chunk, watch, watched, steps.closingText, limits);
    const WatchEnd watchEnd = watch.Finish();
    int64_t left = watch.Left() - headerBytes;
    left = left < 0 ? 0 : left > sent ? sent : left;
    Release(sock);
    if (TransferStopped())
        return SendEnd::Canceled;
    if (closed != Closed::Orderly || watchEnd != WatchEnd::None)
        return EndShort(left, fileSize, reason, ShortReason(watchEnd, allOut, fileFailed, closed));
    reason->clear();
    return SendEnd::Sent;
}

bool SendRunning() {
    return s_sending > 0;
}

SendingScope::SendingScope() {
    MutexLock hold(s_sendingLock);
    if (s_sending++ == 0)
        LockRecipient(TRUE);
}

SendingScope::~SendingScope() {
    End();
}

void SendingScope::End() {
    if (ended_)
        return;
    ended_ = true;
    MutexLock hold(s_sendingLock);
    if (--s_sending == 0)
        LockRecipient(FALSE);
}

DWORD SendThread(LPVOID parameter) {
    std::unique_ptr<SendOrder> order(static_cast<SendOrder*>(parameter));
    // Running from here on: Stop reaches it, and the window is busy.
    TransferScope transfer(TransferKind::Send);

    const std::wstring refused = CheckSendOrder(*order);
    if (!refused.empty()) {
        ShowError(refused.c_str());
        return (DWORD)-1;
    }
    if (order->files.size() > 1)
        return SendQueue(*order);
    SendingScope sending;
    SendTarget target;
    target.typed = order->recipient;
    const SendSteps steps = {L"Sending", kRateFormat, L"Sending (waiting for the receiver)",
                             L"Waiting for the receiver"};
    std::wstring reason;
    SendEnd end = SendFile(order->files.front().c_str(), target, steps, &reason);
    // The field can take a new recipient before a box asks for an answer.
    sending.End();
    TellOutcome(end, reason);
    return end == SendEnd::Sent || end == SendEnd::Short || end == SendEnd::Canceled ? 0
                                                                                     : (DWORD)-1;
}

bool StartSending(SendOrder order) {
    auto* held = new SendOrder(std::move(order));
    if (CreateThread(nullptr, 0, SendThread, held, 0, nullptr))
        return true;
    delete held;
    return false;
}
