// SPDX-License-Identifier: MIT
// The surface through which the transfers report: busy state, status line,
// progress bar, error box, and the running transfers that Stop and Exit end.
//
// Every transfer worker registers itself for as long as it runs:
//
//     TransferScope transfer(TransferKind::Send);   // first step of the worker
//     ...
//     SetTransferSocket(sock);       // as soon as it has its socket
//     if (TransferStopped()) ...     // Stop (or Exit) broke it off
//     ShowVerdict(whole, L"File sent.", L"File not sent."); // its outcome
//     // the scope's end (or EndTransfer()) takes it out again
//
// The window is busy while any transfer runs and turns idle when the last one
// ends. A worker that shows an error box through ShowError ends its transfer
// first (as failed), so the window is idle again while the box is open.
// These calls are per thread: each names the calling worker's own transfer.
#pragma once

#include <cstdint>

#include "platform/net/winsock.h"

enum class TransferKind { Receive, Send };

// Registers the calling thread's transfer as running; the first of them turns
// the window busy and starts a new session for the summary below. Once Exit
// has begun, a new transfer starts out stopped. A thread runs one transfer at
// a time: a second call while one is registered does nothing.
void BeginTransfer(TransferKind kind);
// The socket that Stop closes to break off the calling thread's transfer (0
// for none). A transfer that Stop has reached already has it closed at once.
// The worker still closes its socket itself when it is done: closing a
// handle twice fails harmlessly, since handles are never reused.
void SetTransferSocket(SOCKET s);
// Whether Stop (or Exit) has reached the calling thread's transfer.
bool TransferStopped();
// Records how the calling thread's transfer ended (ShowVerdict does this).
void NoteTransferOutcome(bool whole);
// The same for a transfer of several files (a queue of sends): how many came
// through whole and how many did not, each counted in the summary.
void NoteTransferFiles(int whole, int failed);
// Takes the calling thread's transfer out. When it was the last one running
// it turns the window idle, and when several ran since the window was last
// idle it sums them up on the status line ("3 files received, 1 not
// received."), so that no failure hides behind a later success. A transfer
// whose outcome was never noted counts as failed. Does nothing when the
// thread has no transfer registered.
void EndTransfer();
// How many transfers run now.
int RunningTransferCount();
// How many transfers of that kind run now.
int RunningTransferCount(TransferKind kind);
// The kind of the calling thread's transfer; false when it runs none.
bool CurrentTransferKind(TransferKind* kind);

// Begins a transfer for as long as it lives.
class TransferScope {
  public:
    explicit TransferScope(TransferKind kind) { BeginTransfer(kind); }
    ~TransferScope() { EndTransfer(); }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;
};

// Stop: breaks off every running transfer (each ends as a stopped one:
// "Canceled." stays on the status line), sets the bar to 0.
void CancelTransfers();
// How many times Stop has been pressed: what was under way before the
// latest one (a connection waiting for its receive, say) is broken off too.
unsigned StopsSoFar();
// Exit: breaks off every running transfer as Stop does and stops any that
// begins from now on, then waits up to `milliseconds` for them to end. True
// when none runs any more.
bool EndTransfersForExit(DWORD milliseconds);

// What follows is shown through the face chosen at start (status_face.h):
// the window's controls and boxes, or lines on a terminal.
void SetIdleState(BOOL idle);
// Shows an error box. From a transfer worker it ends that worker's transfer
// first; the window turns idle when no transfer runs.
void ShowError(LPCWSTR text);
// The same for an error a peer caused: the box is the window's own but does
// not hold it, so that Menu, Stop and Exit work while it is open.
void ShowPeerError(LPCWSTR text);
void SetStatusText(LPCWSTR text);
void SetProgressPos(int percent);
// How far the calling worker's transfer is, after every chunk.
void ShowTransferBytes(int64_t done, int64_t total);

// ---- What the transfers read from the user, through the face ----
// The store directory as the user gave it (the store path field), into text
// (size characters); its length, 0 when none is given.
int ReadStoreText(LPWSTR text, int size);
// Shows the store directory that stands in for one not given.
void ShowStoreText(LPCWSTR text);
// While a send runs the recipient it goes to may not change where it was
// typed (the recipient field is read-only).
void LockRecipient(BOOL locked);
// An error shown with this text no longer holds: its box goes.
void WithdrawError(LPCWSTR text);

// A question with two answers ("Receive file?"), open until it is answered
// or closed: null when it cannot be put.
struct TransferQuestion {
    LPCWSTR caption;
    LPCWSTR text;
    LPCWSTR yes;
    LPCWSTR no;
};
HANDLE OpenTransferQuestion(const TransferQuestion& question);
// Waits up to milliseconds for the answer: IDYES, IDNO, or MB_TIMEDOUT.
int WaitTransferQuestion(HANDLE question, DWORD milliseconds);
void CloseTransferQuestion(HANDLE question);

// How one receive ended.
enum class ReceiveOutcome {
    Whole,      // under its name
    Ended,      // the connection ended before the whole file had come
    Overrun,    // more came than was announced
    Failed,     // a write into the file, its flush or its close failed
    Unnamed,    // the file could not take its name; its bytes are kept
    Unplaced,   // no name could be given to its bytes: they stay hidden
    NoRoom,     // the store has no room for it
    NoStore,    // the store directory does not exist
    CannotOpen, // the store cannot take a file of that name
    NoHeader,   // no whole header in time, or one that announces no file
    Refused,    // this copy takes no file from the sender
};
struct ReceiveReport {
    ReceiveOutcome outcome;
    LPCWSTR peer;     // the sender's dotted address; empty when unknown
    LPCWSTR name;     // the name in the store; null when the header gave none
    int64_t declared; // the announced size; 0 before the header
    int64_t received; // the bytes that reached the file
    DWORD elapsedMs;  // since the accept
    LPCWSTR keptAs;   // where the bytes of a file not whole are, in the store; null: nowhere
    LPCWSTR path;     // the file written, a device path; null when none
    bool stopped;     // Stop or Exit reached the receive
};
// Called by a receive worker once, as it ends, before its verdict.
void TellReceiveEnded(const ReceiveReport& report);
// A receive's failure told without its box, while boxes keep quiet: `file`
// is the file it was for, `why` what the box would have said.
void NoticeReceiveFailure(LPCWSTR file, int64_t declared, int64_t received, LPCWSTR why);
