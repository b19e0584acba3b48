// SPDX-License-Identifier: MIT
// The status surface: busy state, status line, progress bar, error box, and
// the running transfers that Stop and Exit end.
#include "shared/status.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cwchar>

#include "platform/base/mutex.h"
#include "shared/status_face.h"

namespace {

// Guards the running transfers and the session, and orders the busy-state
// changes.
Mutex s_lock;

// One running transfer: a node of the list of running ones, kept by its own
// thread (a worker runs one transfer at a time), so that registering
// allocates nothing. Stop reaches every node from its own thread.
struct Running {
    TransferKind kind GUARDED_BY(s_lock) = TransferKind::Receive;
    SOCKET socket GUARDED_BY(s_lock) = 0;
    bool registered GUARDED_BY(s_lock) = false;
    bool stopped GUARDED_BY(s_lock) = false;
    // Files that came through whole and files that did not; none noted
    // counts as one failed.
    int whole GUARDED_BY(s_lock) = 0;
    int failed GUARDED_BY(s_lock) = 0;
    Running* previous GUARDED_BY(s_lock) = nullptr;
    Running* next GUARDED_BY(s_lock) = nullptr;
};

thread_local Running t_transfer;
// Set once the thread has begun a transfer: a worker's texts are its own.
thread_local bool t_ranTransfer = false;

// What the transfers since the window was last idle came to.
struct Session {
    int begun = 0;
    int received = 0;
    int notReceived = 0;
    int sent = 0;
    int notSent = 0;
    int stopped = 0;
};

std::condition_variable s_ended;
Running* s_first GUARDED_BY(s_lock) = nullptr;
int s_running GUARDED_BY(s_lock) = 0;
bool s_exiting GUARDED_BY(s_lock) = false;
unsigned s_stops GUARDED_BY(s_lock) = 0;
Session s_session GUARDED_BY(s_lock);

// Closes the socket of a running transfer that Stop reached. The worker's
// own close afterwards fails harmlessly.
void StopLocked(Running* r) REQUIRES(s_lock) {
    r->stopped = true;
    if (r->socket) {
        closesocket(r->socket);
        r->socket = 0;
    }
}

void StopAllLocked() REQUIRES(s_lock) {
    for (Running* r = s_first; r; r = r->next)
        StopLocked(r);
}

// Appends ", N what" (the first part without the comma) when n is not 0.
void AppendCount(WCHAR* text, size_t size, int n, LPCWSTR firstForm, LPCWSTR firstFormOne,
                 LPCWSTR laterForm) {
    if (n == 0)
        return;
    size_t used = std::wcslen(text);
    if (used == 0)
        std::swprintf(text, size, L"%d %ls", n, n == 1 ? firstFormOne : firstForm);
    else
        std::swprintf(text + used, size - used, L", %d %ls", n, laterForm);
}

// The status line that sums up a session of several transfers.
void ShowSessionLocked() REQUIRES(s_lock) {
    const Session& s = s_session;
    if (s.stopped == s.begun) {
        SetStatusText(L"Canceled.");
        return;
    }
    WCHAR text[160] = L"";
    AppendCount(text, 160, s.received, L"files received", L"file received", L"received");
    AppendCount(text, 160, s.notReceived, L"files not received", L"file not received",
                L"not received");
    AppendCount(text, 160, s.sent, L"files sent", L"file sent", L"sent");
    AppendCount(text, 160, s.notSent, L"files not sent", L"file not sent", L"not sent");
    AppendCount(text, 160, s.stopped, L"files stopped", L"file stopped", L"stopped");
    size_t used = std::wcslen(text);
    std::swprintf(text + used, 160 - used, L".");
    SetStatusText(text);
}

} // namespace

void BeginTransfer(TransferKind kind) {
    Running* r = &t_transfer;
    t_ranTransfer = true;
    MutexLock hold(s_lock);
    if (r->registered)
        return;
    *r = Running{};
    r->kind = kind;
    r->registered = true;
    r->stopped = s_exiting;
    r->next = s_first;
    if (s_first)
        s_first->previous = r;
    s_first = r;
    if (s_running++ == 0) {
        s_session = Session{};
        SetIdleState(FALSE);
    }
    s_session.begun++;
}

void SetTransferSocket(SOCKET s) {
    Running* r = &t_transfer;
    MutexLock hold(s_lock);
    if (!r->registered)
        return;
    r->socket = s;
    if (r->stopped)
        StopLocked(r);
}

bool TransferStopped() {
    Running* r = &t_transfer;
    MutexLock hold(s_lock);
    return r->registered && r->stopped;
}

void NoteTransferOutcome(bool whole) {
    NoteTransferFiles(whole ? 1 : 0, whole ? 0 : 1);
}

void NoteTransferFiles(int whole, int failed) {
    Running* r = &t_transfer;
    MutexLock hold(s_lock);
    r->whole = whole;
    r->failed = failed;
}

void EndTransfer() {
    Running* r = &t_transfer;
    MutexLock hold(s_lock);
    if (!r->registered)
        return;
    r->registered = false;
    if (r->previous)
        r->previous->next = r->next;
    else
        s_first = r->next;
    if (r->next)
        r->next->previous = r->previous;
    Session& s = s_session;
    if (r->stopped)
        s.stopped++;
    else if (r->whole == 0 && r->failed == 0)
        (r->kind == TransferKind::Receive ? s.notReceived : s.notSent)++;
    else if (r->kind == TransferKind::Receive) {
        s.received += r->whole;
        s.notReceived += r->failed;
    } else {
        s.sent += r->whole;
        s.notSent += r->failed;
    }
    if (--s_running == 0) {
        // One transfer's own verdict stands as it was shown.
        if (s.begun > 1)
            ShowSessionLocked();
        SetIdleState(TRUE);
        s_ended.notify_all();
    }
}

int RunningTransferCount() {
    MutexLock hold(s_lock);
    return s_running;
}

int RunningTransferCount(TransferKind kind) {
    MutexLock hold(s_lock);
    int count = 0;
    for (Running* r = s_first; r; r = r->next)
        if (r->kind == kind)
            ++count;
    return count;
}

bool CurrentTransferKind(TransferKind* kind) {
    Running* r = &t_transfer;
    MutexLock hold(s_lock);
    if (!r->registered)
        return false;
    *kind = r->kind;
    return true;
}

void CancelTransfers() {
    // Under the lock: a stopped worker that ends at once sums the session up
    // after "Canceled.", never before it.
    MutexLock hold(s_lock);
    s_stops++;
    StopAllLocked();
    SetProgressPos(0);
    SetStatusText(L"Canceled.");
}

unsigned StopsSoFar() {
    MutexLock hold(s_lock);
    return s_stops;
}

bool EndTransfersForExit(DWORD milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MutexLock hold(s_lock);
    s_exiting = true;
    StopAllLocked();
    while (s_running != 0)
        if (!hold.WaitUntil(s_ended, deadline))
            return s_running == 0;
    return true;
}

void SetIdleState(BOOL idle) {
    CurrentStatusFace().setIdle(idle);
}

namespace {

// byPeer: an error a peer caused, whose box must not hold the window.
void ShowErrorOf(LPCWSTR text, bool byPeer) {
    // The box waits for the user; the window does not wait with it.
    EndTransfer();
    {
        MutexLock hold(s_lock);
        if (s_running == 0)
            SetIdleState(TRUE);
    }
    CurrentStatusFace().showError(text, t_ranTransfer, byPeer);
}

} // namespace

void ShowError(LPCWSTR text) {
    ShowErrorOf(text, false);
}

void ShowPeerError(LPCWSTR text) {
    ShowErrorOf(text, true);
}

void SetStatusText(LPCWSTR text) {
    CurrentStatusFace().setStatusText(text, t_ranTransfer);
}

void SetProgressPos(int percent) {
    CurrentStatusFace().setProgress(percent);
}
