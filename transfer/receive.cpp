// The receive worker: gathers the header, creates the file in the store
// directory and writes every byte that arrives until the sender closes.
#include "transfer/receive.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/main_window.h"
#include "app/status.h"
#include "platform/fs/stdio.h"
#include "platform/net/winsock.h"
#include "platform/ui/windows.h"
#include "res/resource.h"
#include "transfer/header.h"
#include "transfer/progress.h"
#include "transfer/receive_notice.h"

namespace {

const WCHAR kRateFormat[] = L"Receiving (%6.2f kb/sec)";

// Closes the worker's own socket; Stop may have closed it first, and the
// layer's handles are never reused, so a second close is harmless.
void ReleaseSocket(SOCKET s) {
    SOCKET mine = s;
    g_sockReceive.compare_exchange_strong(mine, 0);
    closesocket(s);
}

// The received name's final part, after its last backslash or slash.
const char* FinalPart(const char* name) {
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            part = p + 1;
    return part;
}

// The store path followed directly by the name's final part. False when the
// name is empty, "." or "..", does not convert, or the path would pass
// MAX_PATH - 1 characters.
bool BuildTargetPath(const char* fileName, WCHAR* path) {
    const char* name = FinalPart(fileName);
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    // One character more than fits shows that a store path was too long.
    WCHAR store[MAX_PATH + 1];
    int storeLength = GetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), store, MAX_PATH + 1);
    if (storeLength < 0 || storeLength > MAX_PATH - 1)
        return false;
    WCHAR wideName[MAX_PATH];
    int nameLength =
        MultiByteToWideChar(CP_ACP, 0, name, (int)std::strlen(name), wideName, MAX_PATH - 1);
    if (nameLength <= 0 || storeLength + nameLength > MAX_PATH - 1)
        return false;
    std::wmemcpy(path, store, (size_t)storeLength);
    std::wmemcpy(path + storeLength, wideName, (size_t)nameLength);
    path[storeLength + nameLength] = L'\0';
    return true;
}

bool WriteChunk(FILE* file, const char* data, size_t length) {
    return length == 0 || std::fwrite(data, 1, length, file) == length;
}

} // namespace

DWORD ReceiveThread(LPVOID parameter) {
    const SOCKET sock = (SOCKET)parameter;
    g_bCanceled = false;
    SetIdleState(FALSE);
    g_sockReceive = sock;

    int64_t received = 0;
    RateWindow rate;
    rate.Restart(GetTickCount());
    SetStatusText(L"Receiving");
    SetProgressPos(0);

    char buffer[TRANSFER_CHUNK];
    int gathered = 0;
    TransferHeader header;
    header.fileName[0] = '\0';
    header.fileSize = 0;
    FILE* file = nullptr;
    WCHAR path[MAX_PATH] = L"";
    bool writeFailed = false;

    bool headerIn = true;
    while (!IsTransferHeaderComplete(buffer, gathered)) {
        int n = recv(sock, buffer + gathered, TRANSFER_CHUNK - gathered, 0);
        if (n <= 0) {
            headerIn = false;
            break;
        }
        gathered += n;
    }

    if (headerIn) {
        int dataOffset = 0;
        if (!ParseTransferHeader(buffer, gathered, &header, &dataOffset)) {
            ReleaseSocket(sock);
            SetIdleState(TRUE);
            SetStatusText(L"File not received.");
            return (DWORD)-1;
        }
        if (BuildTargetPath(header.fileName, path))
            file = _wfopen(path, L"wb");
        if (!file) {
            ReleaseSocket(sock);
            SetIdleState(TRUE);
            SetStatusText(L"File not received.");
            ShowError(L"Cannot open file");
            return (DWORD)-1;
        }

        // Data that came with the header counts, but not towards any rate.
        received = gathered - dataOffset;
        SetTransferProgress(received, header.fileSize);
        writeFailed = !WriteChunk(file, buffer + dataOffset, (size_t)received);

        // Each chunk goes to the system before the next read; a write that
        // fails ends the receive.
        while (!writeFailed) {
            int n = recv(sock, buffer, TRANSFER_CHUNK, 0);
            if (n <= 0)
                break;
            received += n;
            SetTransferProgress(received, header.fileSize);
            writeFailed = !WriteChunk(file, buffer, (size_t)n);
            rate.AddChunk(n, GetTickCount(), kRateFormat);
        }
    }

    // The file is closed before the verdict: a failed close loses data too.
    bool stored = file != nullptr && !writeFailed;
    if (file && std::fclose(file) != 0)
        stored = false;
    if (!g_bCanceled) {
        if (stored && received == header.fileSize && header.fileSize > 0) {
            SetProgressPos(100);
            SetStatusText(L"File received.");
        } else {
            SetStatusText(L"File not received.");
        }
        if (file)
            TellDesktopReceiveEnded(path, stored && received == header.fileSize, header.fileSize,
                                    received);
    }
    ReleaseSocket(sock);
    SetIdleState(TRUE);
    return 0;
}
