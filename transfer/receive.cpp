// The receive worker: gathers the header, receives the file into a hidden
// file in the store directory and, once the whole file is there, puts it in
// place of the name. No peer can touch anything but its own new file, plant a
// dot-file, or hold the worker or the window.
#include "transfer/receive.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/fs/files.h"
#include "platform/fs/stdio.h"
#include "platform/net/winsock.h"
#include "platform/window/windows.h"
#include "res/resource.h"
#include "shared/globals.h"
#include "shared/status.h"
#include "transfer/chunks.h"
#include "transfer/header.h"
#include "transfer/progress.h"
#include "transfer/receive_notice.h"
#include "transfer/store_path.h"
#include "transfer/verdict.h"

namespace {

const WCHAR kRateFormat[] = L"Receiving (%6.2f kb/sec)";
const WCHAR kPartSuffix[] = L".part";
// A connection that brings no byte for this long ends the receive as short.
constexpr DWORD RECEIVE_IDLE_MS = 30000;

// Set while a receive shows its "Cannot open file" box: others that fail to
// open meanwhile end without one, so peers cannot pile up boxes and threads.
std::atomic<bool> s_openFailureShown{false};

// Where one received file goes. The store directory and the name fit
// MAX_PATH - 1 characters together; the part and hidden names go beyond the
// name, so they get room of their own.
struct Target {
    WCHAR directory[MAX_PATH];
    WCHAR path[MAX_PATH];
    WCHAR part[MAX_PATH + 8];
    WCHAR hidden[MAX_PATH + 48];
};

// Closes the worker's own socket; Stop may have closed it first, and the
// layer's handles are never reused, so a second close is harmless. A newer
// receive's socket in the global stays where it is.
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

// The target's paths: the store directory followed directly by the name's
// final part, its leading dots each turned into '_' so that no peer plants a
// hidden file. False when the name is empty, "." or "..", does not convert,
// or the path would pass MAX_PATH - 1 characters.
bool BuildTarget(const char* fileName, Target* target) {
    const char* name = FinalPart(fileName);
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    int storeLength = GetStoreDirectory(target->directory);
    if (storeLength < 0)
        return false;
    WCHAR wideName[MAX_PATH];
    int nameLength =
        MultiByteToWideChar(CP_ACP, 0, name, (int)std::strlen(name), wideName, MAX_PATH - 1);
    if (nameLength <= 0 || storeLength + nameLength > MAX_PATH - 1)
        return false;
    for (int i = 0; i < nameLength && wideName[i] == L'.'; ++i)
        wideName[i] = L'_';
    std::wmemcpy(target->path, target->directory, (size_t)storeLength);
    std::wmemcpy(target->path + storeLength, wideName, (size_t)nameLength);
    target->path[storeLength + nameLength] = L'\0';
    std::swprintf(target->part, MAX_PATH + 8, L"%ls%ls", target->path, kPartSuffix);
    return true;
}

// Whether a receive's bytes can end under this name: no directory (or link
// to one) stands there, and the file system holds a name that long.
bool CanTakeName(LPCWSTR path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == FILE_ATTRIBUTE_DIRECTORY)
        return false;
    return attributes != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILENAME_EXCED_RANGE;
}

// The hidden file the bytes go into; null when the name gives no target, or
// the whole file or its .part could not be put in place at the end.
FILE* OpenTarget(const char* fileName, Target* target) {
    if (!BuildTarget(fileName, target) || !CanTakeName(target->path) || !CanTakeName(target->part))
        return nullptr;
    return CreateHiddenFileW(target->directory, target->hidden, MAX_PATH + 48);
}

// The end of a receive whose file could not be made: one box at a time.
void ReportOpenFailure() {
    SetIdleState(TRUE);
    SetStatusText(L"File not received.");
    bool none = false;
    if (s_openFailureShown.compare_exchange_strong(none, true)) {
        ShowError(L"Cannot open file");
        s_openFailureShown = false;
    }
}

} // namespace

DWORD ReceiveThread(LPVOID parameter) {
    const SOCKET sock = (SOCKET)parameter;
    g_bCanceled = false;
    SetIdleState(FALSE);
    g_sockReceive = sock;
    // A peer that goes quiet, or vanishes, cannot hold the worker or the
    // busy state for ever.
    DWORD idle = RECEIVE_IDLE_MS;
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&idle), sizeof idle);
    BOOL probe = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&probe), sizeof probe);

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
    Target target;
    FILE* file = nullptr;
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
        file = OpenTarget(header.fileName, &target);
        if (!file) {
            ReleaseSocket(sock);
            ReportOpenFailure();
            return (DWORD)-1;
        }

        // Data that came with the header counts, but not towards any rate.
        received = gathered - dataOffset;
        SetTransferProgress(received, header.fileSize);
        writeFailed = !WriteChunk(file, buffer + dataOffset, (size_t)received);

        // A write that fails ends the receive.
        if (!writeFailed)
            writeFailed =
                !ReceiveChunks(sock, file, buffer, header.fileSize, rate, kRateFormat, &received);
    }

    // The file is closed before the verdict: a failed close loses data too.
    bool whole = file != nullptr && !writeFailed;
    if (file && std::fclose(file) != 0)
        whole = false;
    whole = whole && received == header.fileSize && header.fileSize > 0;
    // Only a whole file takes the name; the old file, a file being sent and
    // whatever a link there leads to stay untouched until then. Anything
    // less keeps its bytes as NAME.part.
    if (file) {
        if (whole && !MoveFileExW(target.hidden, target.path, MOVEFILE_REPLACE_EXISTING))
            whole = false;
        if (!whole)
            MoveFileExW(target.hidden, target.part, MOVEFILE_REPLACE_EXISTING);
    }
    if (ShowVerdict(whole, L"File received.", L"File not received.") && file)
        TellDesktopReceiveEnded(whole ? target.path : target.part, whole, header.fileSize,
                                received);
    ReleaseSocket(sock);
    SetIdleState(TRUE);
    return 0;
}
