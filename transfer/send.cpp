// The send worker: the file named in the file field to the typed recipient.
#include "transfer/send.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/fs/stdio.h"
#include "platform/net/winsock.h"
#include "platform/window/windows.h"
#include "res/resource.h"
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
    SOCKET mine = s;
    g_sockSend.compare_exchange_strong(mine, 0);
    closesocket(s);
    WSACleanup();
}

DWORD FailWith(LPCWSTR text) {
    ShowError(text);
    return (DWORD)-1;
}

// The recipient's address in network order; false when it is neither a
// dotted address nor a host name that resolves.
bool ResolveRecipient(const WCHAR* recipient, ULONG* address) {
    char narrow[NARROW_RECIPIENT_SIZE];
    if (WideCharToMultiByte(CP_ACP, 0, recipient, -1, narrow, sizeof narrow, nullptr, nullptr) <= 0)
        return false;
    ULONG dotted = inet_addr(narrow);
    if (dotted != INADDR_NONE) {
        *address = dotted;
        return true;
    }
    hostent* host = gethostbyname(narrow);
    if (!host || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0])
        return false;
    std::memcpy(address, host->h_addr_list[0], 4);
    return true;
}

} // namespace

DWORD SendThread(LPVOID) {
    g_bCanceled = false;
    SetIdleState(FALSE);

    // One character more than a path holds shows a path that is too long;
    // it is not cut to some other file's name.
    WCHAR path[MAX_PATH + 1];
    int pathLength = GetWindowTextW(GetDlgItem(g_hMainDlg, IDC_FILE_PATH), path, MAX_PATH + 1);
    if (pathLength <= 0)
        return FailWith(L"You must choose file.");
    int64_t fileSize = pathLength > MAX_PATH - 1 ? -1 : GetFileLength(path);
    if (fileSize == 0)
        return FailWith(L"File is empty!");
    if (fileSize < 0)
        return FailWith(L"File is not readable.");
    char name[TRANSFER_NAME_MAX + 1];
    TransferName named = TransferNameFromPath(path, name);
    if (named == TransferName::TooLong)
        return FailWith(L"File name is too long to send: at most 259 bytes in UTF-8.");
    if (named == TransferName::NotText)
        return FailWith(L"File name cannot be sent: it is not valid text.");

    WCHAR message[MESSAGE_SIZE];
    WSADATA data;
    if (WSAStartup(0x0202, &data) != 0) {
        std::swprintf(message, MESSAGE_SIZE, L"WSAStart error %d\n", WSAGetLastError());
        return FailWith(message);
    }
    // A socket that could not be made fails its connect, and is reported so.
    const SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    g_sockSend = sock;

    WCHAR recipient[RECIPIENT_SIZE];
    GetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), recipient, RECIPIENT_SIZE);
    sockaddr_in remote;
    std::memset(&remote, 0, sizeof remote);
    remote.sin_family = AF_INET;
    remote.sin_port = htons(TRANSFER_PORT);
    if (!ResolveRecipient(recipient, &remote.sin_addr.s_addr)) {
        std::swprintf(message, MESSAGE_SIZE, L"Invalid address %ls\n", recipient);
        AppendErrorHint(message, MESSAGE_SIZE, UNKNOWN_HOST_HINT);
        ShowError(message);
        Release(sock);
        return (DWORD)-1;
    }
    if (connect(sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == SOCKET_ERROR) {
        // A connect that Stop broke off is no error to show: "Canceled." stays.
        if (g_bCanceled) {
            Release(sock);
            SetIdleState(TRUE);
            return (DWORD)-1;
        }
        const int error = WSAGetLastError();
        std::swprintf(message, MESSAGE_SIZE, L"Connect error %d\n", error);
        AppendErrorHint(message, MESSAGE_SIZE, ConnectErrorHint(error));
        ShowError(message);
        Release(sock);
        return (DWORD)-1;
    }
    FILE* file = _wfopen(path, L"rb");
    if (!file) {
        ShowError(L"Cannot read file!");
        Release(sock);
        return (DWORD)-1;
    }

    SendTransferHeader(sock, path, fileSize);
    RateWindow rate;
    rate.Restart(GetTickCount());
    SetProgressPos(0);
    SetStatusText(L"Sending");

    char chunk[TRANSFER_CHUNK];
    int64_t sent = SendChunks(sock, file, chunk, fileSize, rate, kRateFormat);
    std::fclose(file);
    ShowVerdict(sent == fileSize, L"File sent.", L"File not sent.");
    Release(sock);
    SetIdleState(TRUE);
    return 0;
}
