// SPDX-License-Identifier: MIT
// The desktop's notification area: telling the user what arrived, and asking
// what the program asks, while the program's window is not in front.
#pragma once

#include "platform/window/windows.h"

// One ended receive.
struct SHRECEIVEINFO {
    DWORD cbSize;         // sizeof(SHRECEIVEINFO)
    BOOL fComplete;       // the whole file is stored under its name
    LPCWSTR pszFile;      // the file's full device path, as the receive built it
    ULONGLONG cbDeclared; // the size the sender declared
    ULONGLONG cbArrived;  // the bytes that arrived
    LPCWSTR pszReason;    // why it was not received, told in place of the bytes; may be null
};

// Tells the desktop that a receive ended, unless the program (the owner's
// window or a box of it) is the active window: then the user sees the status
// line. Receives that end close together are told as one. Returns at once
// from any thread: it never waits for the UI thread, the session bus or a
// notification server, and without either nothing happens. FALSE only for a
// malformed request.
BOOL SHNotifyReceive(HWND owner, const SHRECEIVEINFO* info);

// One question the program asks in a question box.
struct SHQUESTIONINFO {
    DWORD cbSize;       // sizeof(SHQUESTIONINFO)
    HQUESTIONBOX hBox;  // the box that the notification's answers answer
    LPCWSTR pszSummary; // the notification's title: the box's
    LPCWSTR pszBody;    // the question
    LPCWSTR pszYes;     // the two answers, as the box's buttons say them
    LPCWSTR pszNo;
};

// Asks the desktop as well, unless the program (the owner's window or a box
// of it) was the active window as the box opened: a notification with the
// box's two answers,
// and picking one answers the box as its button would (AnswerQuestionBox).
// Returns at once from any thread, never waiting for the UI thread, the
// session bus or a notification server; without them nothing happens. FALSE
// only for a malformed request or an unknown box.
BOOL SHNotifyQuestion(HWND owner, const SHQUESTIONINFO* info);
// Takes a box's notification back: the box was answered or closed. Nothing
// happens for a box that has none.
BOOL SHWithdrawQuestion(HQUESTIONBOX box);
