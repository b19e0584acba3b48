// SPDX-License-Identifier: MIT
// The faces of the status surface (status.h): what it shows itself through
// and what it reads the user's choices from. The window's face
// (status_window.h) works the main window's controls and boxes; a terminal's
// writes lines. One is chosen at start, before any thread reports, and stays:
// the transfers never know which they serve.
#pragma once

#include <cstdint>

#include "shared/status.h"

struct StatusFace {
    // The busy state: Send and Stop enabled, or not.
    void (*setIdle)(BOOL idle);
    // fromTransfer: the caller is a transfer worker (running its transfer or
    // done with it), whose texts tell of that transfer; otherwise they tell
    // of the program itself (the server starting, the port taken).
    void (*setStatusText)(LPCWSTR text, bool fromTransfer);
    void (*setProgress)(int percent);
    // The calling worker's bytes after every chunk, for a face that shows
    // them; null where the percentage is enough.
    void (*showBytes)(int64_t done, int64_t total);
    // Returns once the user has seen the error (a box: once it is closed).
    // byPeer: an error a peer caused, whose box must not hold the window.
    void (*showError)(LPCWSTR text, bool fromTransfer, bool byPeer);
    int (*readStore)(LPWSTR text, int size);
    void (*showStore)(LPCWSTR text);
    void (*lockRecipient)(BOOL locked);
    void (*withdrawError)(LPCWSTR text);
    // Null from openQuestion: the question cannot be put.
    HANDLE (*openQuestion)(const TransferQuestion& question);
    int (*waitQuestion)(HANDLE question, DWORD milliseconds);
    void (*closeQuestion)(HANDLE question);
    void (*receiveEnded)(const ReceiveReport& report);
    void (*noticeFailure)(LPCWSTR file, int64_t declared, int64_t received, LPCWSTR why);
};

// Puts the face in force (it must outlive the program). Until a face is
// chosen nothing is shown, nothing is given, and no question can be put.
void UseStatusFace(const StatusFace& face);
const StatusFace& CurrentStatusFace();
