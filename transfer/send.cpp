// SPDX-License-Identifier: MIT
// The send worker: the file named in the file field to the typed recipient.
#include "transfer/send.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/fs/stdio.h"
#include "platform/net/winsock.h"
#include "shared/globals.h"
#include "shared/status.h"
#include "transfer/chunks.h"
#include "transfer/error_hints.h"
#include "transfer/file_length.h"
#include "transfer/header.h"
#include "transfer/progress.h"
#include "transfer/verdict.h"

namespace {

const WCHAR kRateFormat[] = L"Sending (%6.2f kb/sec)";
// Room for the recipient field: a whole host name and the terminator.
constexpr int RECIPIENT_SIZE = RECIPIENT_MAX_CHARS + 1;
// The recipient in UTF-8: up to four bytes a character.
constexpr int NARROW_RECIPIENT_SIZE = RECIPIENT_MAX_CHARS * 4 + 1;
// An error box text: its first line with the recipient, and one line more.
constexpr int MESSAGE_SIZE = 512;

// Releases the worker's socket and the socket layer. Stop may have closed
// the socket first; the layer's handles are never reused, so closing it
// again here fails harmlessly.
void Release(SOCKET s) {
    SetTransferSocket(0);
    closesocket(s);
    WSACleanup();
}

// Tells why a file was not sent: in the error box for a file sent alone
// (which returns the window to idle), else kept for the queue's summary.
SendEnd Fail(const SendSteps& steps, LPCWSTR text) {
    if (steps.failure)
        *steps.failure = text;
    else
        ShowError(text);
    return SendEnd::Refused;
}

// A connect with no answer gives up after this long.
constexpr DWORD CONNECT_LIMIT_SECONDS = 15;
// After its end the sender waits this long for the receiver to close.
constexpr DWORD CLOSE_WAIT_MS = 30000;

enum class Resolved { Found, NotFound, Stopped };

// The recipient's address in network order: a dotted address, or the first
// address of a host name. Stop (which closes sock) ends the lookup at once.
Resolved ResolveRecipient(SOCKET sock, const WCHAR* recipient, ULONG* address) {
    char narrow[NARROW_RECIPIENT_SIZE];
    if (WideCharToMultiByte(CP_ACP, 0, recipient, -1, narrow, sizeof narrow, nullptr, nullptr) <= 0)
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

// The sender's end: no more bytes go out, and the receiver, which reads to
// that end, closes once it has them all. True only when it closes in an
// orderly way within CLOSE_WAIT_MS; a reset, silence or Stop is false.
bool ReceiverClosed(SOCKET sock, char* buffer) {
    if (shutdown(sock, SD_SEND) == SOCKET_ERROR)
        return false;
    const DWORD wait = CLOSE_WAIT_MS;
    if (setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait),
                   sizeof wait) == SOCKET_ERROR)
        return false;
    const DWORD start = GetTickCount();
    // Whatever the receiver says meanwhile is not ours to read.
    for (;;) {
        int n = recv(sock, buffer, TRANSFER_CHUNK, 0);
        if (n == 0)
            return true;
        if (n < 0 || GetTickCount() - start > CLOSE_WAIT_MS)
            return false;
    }
}

// A send that Stop broke off before its data: "Canceled." stays.
SendEnd EndStopped(SOCKET sock) {
    Release(sock);
    return SendEnd::Canceled;
}

// A failure once "Connecting" shows: for a file sent alone the status line
// says the file did not go, then the box says why.
SendEnd FailConnecting(SOCKET sock, const SendSteps& steps, LPCWSTR text) {
    Release(sock);
    if (!steps.failure)
        SetStatusText(L"File not sent.");
    return Fail(steps, text);
}

} // namespace

SendEnd SendFile(LPCWSTR path, const SendSteps& steps) {
    size_t pathLength = wcslen(path);
    int64_t fileSize = pathLength > MAX_PATH - 1 ? -1 : GetFileLength(path);
    if (fileSize == 0)
        return Fail(steps, L"File is empty!");
    if (fileSize < 0)
        return Fail(steps, L"File is not readable.");
    char name[TRANSFER_NAME_MAX + 1];
    TransferName named = TransferNameFromPath(path, name);
    if (named == TransferName::TooLong)
        return Fail(steps, L"File name is too long to send: at most 259 bytes in UTF-8.");
    if (named == TransferName::NotText)
        return Fail(steps, L"File name cannot be sent: it is not valid text.");
    if (named == TransferName::LineBreak)
        return Fail(steps, L"File name cannot be sent: it holds a line break. Rename the file "
                           L"and choose it again.");

    WCHAR message[MESSAGE_SIZE];
    WSADATA data;
    if (WSAStartup(0x0202, &data) != 0) {
        std::swprintf(message, MESSAGE_SIZE, L"WSAStart error %d\n", WSAGetLastError());
        return Fail(steps, message);
    }
    // A socket that could not be made fails its connect, and is reported so.
    const SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    SetTransferSocket(sock);
    // Stop may have come before the socket was there to close.
    if (TransferStopped())
        return EndStopped(sock);
    SetStatusText(L"Connecting");

    WCHAR recipient[RECIPIENT_SIZE];
    ReadRecipientText(recipient, RECIPIENT_SIZE);
    sockaddr_in remote;
    std::memset(&remote, 0, sizeof remote);
    remote.sin_family = AF_INET;
    remote.sin_port = htons(TRANSFER_PORT);
    Resolved resolved = ResolveRecipient(sock, recipient, &remote.sin_addr.s_addr);
    if (resolved == Resolved::Stopped)
        return EndStopped(sock);
    if (resolved == Resolved::NotFound) {
        std::swprintf(message, MESSAGE_SIZE, L"Invalid address %ls\n", recipient);
        AppendErrorHint(message, MESSAGE_SIZE, UNKNOWN_HOST_HINT);
        return FailConnecting(sock, steps, message);
    }
    const DWORD limit = CONNECT_LIMIT_SECONDS;
    setsockopt(sock, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&limit), sizeof limit);
    if (connect(sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == SOCKET_ERROR) {
        // A connect that Stop broke off is no error to show: "Canceled." stays.
        if (TransferStopped())
            return EndStopped(sock);
        const int error = WSAGetLastError();
        std::swprintf(message, MESSAGE_SIZE, L"Connect error %d\n", error);
        AppendErrorHint(message, MESSAGE_SIZE, ConnectErrorHint(error));
        return FailConnecting(sock, steps, message);
    }
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return FailConnecting(sock, steps, L"Cannot read file!");

    SendTransferHeader(sock, path, fileSize);
    RateWindow rate;
    rate.Restart(GetTickCount());
    SetProgressPos(0);
    SetStatusText(steps.sendingText);

    char chunk[TRANSFER_CHUNK];
    int64_t sent = SendChunks(sock, file, chunk, fileSize, rate, steps.rateFormat);
    std::fclose(file);
    // The file is sent once the receiver has every byte: it closes then.
    bool allOut = sent == fileSize;
    bool whole = allOut && ReceiverClosed(sock, chunk);
    Release(sock);
    if (TransferStopped())
        return SendEnd::Canceled;
    if (!whole) {
        if (steps.failure)
            *steps.failure = allOut ? L"The receiver did not confirm that it has the whole file."
                                    : L"The connection broke off before the whole file was sent.";
        return SendEnd::Short;
    }
    return SendEnd::Sent;
}

DWORD SendThread(LPVOID) {
    // Running from here on: Stop reaches it, and the window is busy.
    TransferScope transfer(TransferKind::Send);

    // One character more than a path holds shows a path that is too long;
    // it is not cut to some other file's name.
    WCHAR path[MAX_PATH + 1];
    int pathLength = ReadChosenFileText(path, MAX_PATH + 1);
    if (pathLength <= 0) {
        ShowError(L"You must choose file.");
        return (DWORD)-1;
    }
    SendSteps steps = {L"Sending", kRateFormat, nullptr};
    SendEnd end = SendFile(path, steps);
    // A refusal was told in its box, which made the window idle.
    if (end == SendEnd::Refused)
        return (DWORD)-1;
    ShowVerdict(end == SendEnd::Sent, L"File sent.", L"File not sent.");
    return 0;
}
