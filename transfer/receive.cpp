// SPDX-License-Identifier: MIT
// The receive worker: gathers the header, receives the file into a hidden
// file in the store directory and, once the whole file is there and on its
// storage, puts it in place of the name. No peer can touch anything but its
// own new file, plant a dot-file, write past its announcement, fill the disk,
// or hold the worker or the window. A receive that does not end with the
// whole file resets its connection, so that the sender can tell.
#include "transfer/receive.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

#include "platform/fs/directory.h"
#include "platform/net/winsock.h"
#include "shared/status.h"
#include "transfer/chunks.h"
#include "transfer/error_hints.h"
#include "transfer/header.h"
#include "transfer/limits.h"
#include "transfer/peer_address.h"
#include "transfer/peer_box.h"
#include "transfer/progress.h"
#include "transfer/receive_consent.h"
#include "transfer/receive_from.h"
#include "transfer/receive_listener.h"
#include "transfer/receive_target.h"
#include "transfer/store_directory.h"
#include "transfer/verdict.h"

namespace {

const WCHAR kRateFormat[] = L"Receiving (%6.2f kb/sec)";
const WCHAR kNotReceived[] = L"File not received.";
// An error box text: its first line and a plain second line with a path.
constexpr int BOX_SIZE = 2 * MAX_PATH + 160;
// A hidden file's name: up to a file system's 255 bytes.
constexpr int HIDDEN_NAME_SIZE = 300;

// Closes the worker's own socket: in order after a whole file, else with a
// reset. Stop may have closed it first, and the layer's handles are never
// reused, so a second close is harmless.
void ReleaseSocket(SOCKET s, bool whole) {
    SetTransferSocket(0);
    if (whole) {
        const linger orderly = {0, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&orderly),
                   sizeof orderly);
    }
    closesocket(s);
}

// How the receive ended, told before its verdict: from its accept, and
// whether Stop reached it.
void Tell(ReceiveReport& report, ReceiveOutcome outcome, DWORD accepted) {
    report.outcome = outcome;
    report.elapsedMs = GetTickCount() - accepted;
    report.stopped = TransferStopped();
    TellReceiveEnded(report);
}

// Ends a receive that failed with the "Cannot open file" box, and a second
// line when given, for the file of target: none once Stop or Exit reached it,
// and no peer keeps one in front of the user (peer_box.h).
void ReportFailure(LPCWSTR secondLine, const ReceiveTarget& target, int64_t declared,
                   int64_t received) {
    ShowVerdict(false, L"", kNotReceived);
    bool stopped = TransferStopped();
    EndTransfer();
    if (stopped)
        return;
    WCHAR text[BOX_SIZE];
    std::swprintf(text, BOX_SIZE, L"Cannot open file%ls%ls", secondLine ? L"\n" : L"",
                  secondLine ? secondLine : L"");
    WCHAR file[2 * MAX_PATH];
    std::swprintf(file, 2 * MAX_PATH, L"%ls%ls", target.directory, target.name);
    ShowPeerFailure(text, file, declared, received);
}

void NoSpaceLine(int64_t size, WCHAR* line, int lineSize) {
    WCHAR amount[32];
    FormatFileSize(size, amount, 32);
    std::swprintf(line, (size_t)lineSize, L"Not enough free space in the store folder for %ls.",
                  amount);
}

// Whether the bytes can end under this name of the store directory: no
// directory stands there (a link is replaced, whatever it points to), and the
// file system holds a name that long. NAME.part is not asked: the hidden
// file's open answers for its length when the hidden name carries NAME (it
// is the longer), and a directory there matters only to a receive that
// fails, whose bytes then keep the hidden name and the user is told where.
bool CanTakeName(HDIRECTORY directory, LPCWSTR name) {
    DWORD attributes = GetFileAttributesAtW(directory, name);
    if (attributes == FILE_ATTRIBUTE_DIRECTORY)
        return false;
    return attributes != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILENAME_EXCED_RANGE;
}

// The probes' timing, as the system takes it.
struct ProbeTiming {
    int option;
    DWORD value;
};
constexpr int PROBE_TIMINGS = 3;

void TimingOf(const TransferLimits& limits, ProbeTiming timing[PROBE_TIMINGS]) {
    timing[0] = {TCP_KEEPALIVE, limits.keepAliveIdleSeconds};
    timing[1] = {TCP_KEEPINTVL, limits.keepAliveIntervalSeconds};
    timing[2] = {TCP_KEEPCNT, limits.keepAliveProbes};
}

// What the listener was given: every connection it accepts starts with
// probes on and this timing, so a worker sets only what differs from the
// limits it reads.
std::atomic<bool> s_listenerProbes{false};
std::atomic<DWORD> s_listenerTiming[PROBE_TIMINGS];
// And whether it passes on the reset at close.
std::atomic<bool> s_listenerResets{false};
// And the receive time limit it passes on (0: none).
std::atomic<DWORD> s_listenerTimeout{0};

// A receive's first wait for its header, just after the accept: the header
// time or the idle time, whichever is shorter.
DWORD FirstWait(const TransferLimits& limits) {
    return limits.headerMs < limits.idleMs ? limits.headerMs : limits.idleMs;
}

bool TurnOnProbes(SOCKET sock) {
    BOOL probe = TRUE;
    return setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&probe),
                      sizeof probe) != SOCKET_ERROR;
}

bool ResetOnClose(SOCKET sock) {
    const linger reset = {1, 0};
    return setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
                      sizeof reset) != SOCKET_ERROR;
}

bool SetTiming(SOCKET sock, const ProbeTiming& t) {
    return setsockopt(sock, IPPROTO_TCP, t.option, reinterpret_cast<const char*>(&t.value),
                      sizeof t.value) != SOCKET_ERROR;
}

// A peer that vanishes is found out by the system's probes; a close ends
// the connection with a reset until the whole file is in.
void PrepareConnection(SOCKET sock, const TransferLimits& limits) {
    if (!s_listenerResets)
        ResetOnClose(sock);
    const bool inherited = s_listenerProbes;
    if (!inherited)
        TurnOnProbes(sock);
    ProbeTiming timing[PROBE_TIMINGS];
    TimingOf(limits, timing);
    for (int i = 0; i < PROBE_TIMINGS; ++i)
        if (!inherited || s_listenerTiming[i] != timing[i].value)
            SetTiming(sock, timing[i]);
}

// Gathers the header into buffer until it can be parsed; false when the
// peer closed, broke off, went quiet or did not finish it within the header
// time of the accept.
bool GatherHeader(SOCKET sock, ReceiveTimeout& timeout, char* buffer, int* gathered, DWORD accepted,
                  const TransferLimits& limits) {
    while (!IsTransferHeaderComplete(buffer, *gathered)) {
        DWORD spent = GetTickCount() - accepted;
        if (spent >= limits.headerMs)
            return false;
        DWORD left = limits.headerMs - spent;
        timeout.Set(left < limits.idleMs ? left : limits.idleMs);
        int n = recv(sock, buffer + *gathered, TRANSFER_CHUNK - *gathered, 0);
        if (n <= 0)
            return false;
        *gathered += n;
    }
    return true;
}

} // namespace

void PrepareListener(SOCKET listener) {
    // A connection is handed to a worker once its first bytes are there:
    // the worker finds the header waiting instead of sleeping until the
    // sender's bytes wake it. A peer that sends nothing is taken after
    // about a second all the same, its header time running from then.
    // Where the system cannot, each is handed out at once, as ever.
    const DWORD deferSeconds = 1;
    setsockopt(listener, IPPROTO_TCP, TCP_DEFER_ACCEPT,
               reinterpret_cast<const char*>(&deferSeconds), sizeof deferSeconds);
    s_listenerResets = ResetOnClose(listener);
    // So does the time limit of a receive's first wait, for its header.
    const DWORD firstWait = FirstWait(CurrentTransferLimits());
    s_listenerTimeout =
        setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&firstWait),
                   sizeof firstWait) != SOCKET_ERROR
            ? firstWait
            : 0;
    s_listenerProbes = false;
    ProbeTiming timing[PROBE_TIMINGS];
    TimingOf(CurrentTransferLimits(), timing);
    if (!TurnOnProbes(listener))
        return;
    for (int i = 0; i < PROBE_TIMINGS; ++i) {
        if (!SetTiming(listener, timing[i]))
            return;
        s_listenerTiming[i] = timing[i].value;
    }
    s_listenerProbes = true;
}

DWORD ReceiveThread(LPVOID parameter) {
    const SOCKET sock = (SOCKET)parameter;
    TransferScope transfer(TransferKind::Receive);
    SetTransferSocket(sock);
    const DWORD accepted = GetTickCount();
    const TransferLimits limits = CurrentTransferLimits();
    WCHAR peer[DOTTED_ADDRESS_CHARS] = L"";
    uint32_t peerAddress = 0;
    const bool peerKnown = PeerAddressOf(sock, peer, &peerAddress);
    ReceiveReport report = {};
    report.peer = peer;
    PrepareConnection(sock, limits);
    // One not among those this copy takes files from is turned away with a
    // reset before it holds anything.
    if (!TakesFilesFrom(peerKnown, peerAddress)) {
        ReleaseSocket(sock, false);
        Tell(report, ReceiveOutcome::Refused, accepted);
        ShowVerdict(false, L"", kNotReceived);
        return (DWORD)-1;
    }
    SetStatusText(L"Receiving");
    // The worker's thread may have received other files before this one.
    StartTransferProgress();

    char buffer[TRANSFER_CHUNK];
    int gathered = 0;
    TransferHeader header;
    int dataOffset = 0;
    ReceiveTimeout timeout(sock, s_listenerTimeout);
    // A file is announced with its size, 1 byte or more: without one there
    // is nothing to hold the stream to.
    const bool announced = GatherHeader(sock, timeout, buffer, &gathered, accepted, limits) &&
                           ParseTransferHeader(buffer, gathered, &header, &dataOffset) &&
                           header.fileSize > 0;
    if (!announced || !ReceiveAllowed(sock, header)) {
        ReleaseSocket(sock, false);
        Tell(report, announced ? ReceiveOutcome::Refused : ReceiveOutcome::NoHeader, accepted);
        ShowVerdict(false, L"", kNotReceived);
        return (DWORD)-1;
    }
    report.declared = header.fileSize;

    // Everything the receive does in the store goes through the directory it
    // opened here, also when the directory is renamed meanwhile.
    ReceiveTarget target = {};
    HDIRECTORY store = nullptr;
    bool storeMissing = false;
    if (BuildReceiveTarget(header.fileName, &target)) {
        store = OpenStoreDirectory(target.directory);
        storeMissing = !store && (GetLastError() == ERROR_FILE_NOT_FOUND ||
                                  GetLastError() == ERROR_PATH_NOT_FOUND);
    }
    // The name a peer's header gives is told once it can be stored.
    if (target.name[0])
        report.name = target.name;
    if (!store || !CanTakeName(store, target.name)) {
        ReleaseStoreDirectory(store);
        ReleaseSocket(sock, false);
        Tell(report, storeMissing ? ReceiveOutcome::NoStore : ReceiveOutcome::CannotOpen, accepted);
        ReportFailure(storeMissing ? STORE_MISSING_LINE : nullptr, target, header.fileSize, 0);
        return (DWORD)-1;
    }
    // A file that cannot fit is refused before a byte is written.
    WCHAR line[BOX_SIZE];
    ReceiveRoom room(store, limits);
    if (!room.Promise(header.fileSize)) {
        ReleaseStoreDirectory(store);
        ReleaseSocket(sock, false);
        Tell(report, ReceiveOutcome::NoRoom, accepted);
        NoSpaceLine(header.fileSize, line, BOX_SIZE);
        ReportFailure(line, target, header.fileSize, 0);
        return (DWORD)-1;
    }
    WCHAR hidden[HIDDEN_NAME_SIZE];
    FILE* file = CreateHiddenFileAtW(store, target.name, hidden, HIDDEN_NAME_SIZE);
    if (!file) {
        room.GiveBack(false);
        ReleaseStoreDirectory(store);
        ReleaseSocket(sock, false);
        Tell(report, ReceiveOutcome::CannotOpen, accepted);
        ReportFailure(nullptr, target, header.fileSize, 0);
        return (DWORD)-1;
    }

    // Data that came with the header counts, but not towards any rate; what
    // came beyond the announced size is never written.
    int64_t received = gathered - dataOffset;
    const bool overrun = received > header.fileSize;
    if (overrun)
        received = header.fileSize;
    // Room for a larger file is set aside ahead of its bytes: on a disk its
    // writes then need not find room page by page, which makes them quicker
    // and steadier. The bytes that came with the header fit the room just
    // promised; each byte taken reaches the file.
    const bool started = room.Start(file, header.fileSize >= RECEIVE_PIPE_FROM, received);
    SetTransferProgress(received, header.fileSize);
    ReceivePace pace = {RateWindow{}, RateFloor(limits.floorWindowMs, limits.floorBytes), timeout,
                        limits.idleMs, kRateFormat};
    pace.rate.Restart(GetTickCount());
    pace.floor.Restart(GetTickCount());
    const ReceiveEnd end =
        !WriteChunk(file, buffer + dataOffset, (size_t)received) ? ReceiveEnd::WriteFailed
        : !started                                               ? ReceiveEnd::OutOfRoom
        : overrun                                                ? ReceiveEnd::Overrun
                  : ReceiveChunks(sock, file, buffer, header.fileSize, room, pace, &received);
    bool whole = end == ReceiveEnd::Whole;
    ReceiveOutcome outcome = whole                        ? ReceiveOutcome::Whole
                             : end == ReceiveEnd::Short   ? ReceiveOutcome::Ended
                             : end == ReceiveEnd::Overrun ? ReceiveOutcome::Overrun
                                                          : ReceiveOutcome::Failed;
    // Room set aside for what did not arrive goes back first, so that the
    // free space below is what the store really has.
    room.GiveBack(!whole);
    // A write that failed with the rest of the file beyond the free space
    // failed for want of room, and the user is told so.
    // (A full store has less than a chunk left for the caller.)
    const int64_t rest = header.fileSize - received;
    bool full = end == ReceiveEnd::OutOfRoom ||
                (end == ReceiveEnd::WriteFailed &&
                 room.LacksRoomFor(rest > TRANSFER_CHUNK ? rest : TRANSFER_CHUNK));

    // A whole file is on its storage before it takes its name: a name the
    // user was told of never holds less. The file is closed before the
    // verdict: a failed close loses data too.
    if (whole && !FlushFileToDisk(file)) {
        whole = false;
        outcome = ReceiveOutcome::Failed;
        full = GetLastError() == ERROR_DISK_FULL;
    }
    if (std::fclose(file) != 0) {
        if (whole)
            outcome = ReceiveOutcome::Failed;
        whole = false;
    }
    // Only a whole file takes the name; the old file, a file being sent and
    // whatever a link there leads to stay untouched until then. Anything
    // less keeps its bytes as NAME.part.
    if (whole && !MoveFileAtW(store, hidden, target.name, MOVEFILE_REPLACE_EXISTING)) {
        whole = false;
        outcome = ReceiveOutcome::Unnamed;
    }
    bool kept = whole || MoveFileAtW(store, hidden, target.part, MOVEFILE_REPLACE_EXISTING);
    // The new name is on the storage too before the sender hears the close.
    if (whole)
        FlushDirectoryToDisk(store);
    ReleaseStoreDirectory(store);
    ReleaseSocket(sock, whole);

    WCHAR path[MAX_PATH + 8];
    std::swprintf(path, MAX_PATH + 8, L"%ls%ls", target.directory,
                  whole ? target.name : target.part);
    report.received = received;
    report.keptAs = whole ? nullptr : kept ? target.part : hidden;
    report.path = kept ? path : nullptr;
    if (!kept) {
        // The store took no new name (read-only, say): the bytes stay where
        // they are, and the next start puts them under NAME.part.
        Tell(report, ReceiveOutcome::Unplaced, accepted);
        std::swprintf(line, BOX_SIZE,
                      L"The file could not be put under its name; what arrived is in %ls%ls.",
                      target.directory, hidden);
        ReportFailure(line, target, header.fileSize, received);
        return (DWORD)-1;
    }
    if (full) {
        Tell(report, ReceiveOutcome::NoRoom, accepted);
        NoSpaceLine(header.fileSize, line, BOX_SIZE);
        ReportFailure(line, target, header.fileSize, received);
        return (DWORD)-1;
    }
    Tell(report, outcome, accepted);
    ShowVerdict(whole, L"File received.", kNotReceived);
    return 0;
}
