// SPDX-License-Identifier: MIT
// The window's face of the status surface: the main window's controls and
// boxes, and the desktop's notices for a user who is not looking at it.
#include "shared/status_window.h"

#include "platform/desktop/notify.h"
#include "platform/ui.h"
#include "res/resource.h"
#include "shared/globals.h"
#include "shared/status_face.h"

namespace {

void SetIdle(BOOL idle) {
    EnableMenuItem(g_hCommandMenu, IDM_SEND, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(g_hCommandMenu, IDM_STOP, MF_BYCOMMAND | (idle ? MF_GRAYED : MF_ENABLED));
    EnableWindow(GetDlgItem(g_hMainDlg, IDC_SEND), idle);
    EnableWindow(GetDlgItem(g_hMainDlg, IDC_STOP), !idle);
}

// The window has one status line, whoever speaks.
void SetStatus(LPCWSTR text, bool) {
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STATUS), text);
}

void SetProgress(int percent) {
    SendDlgItemMessageW(g_hMainDlg, IDC_PROGRESS, PBM_SETPOS, percent, 0);
}

// A box without an owner leaves every window of the program working.
void ShowBox(LPCWSTR text, bool, bool byPeer) {
    MessageBoxW(byPeer ? nullptr : g_hMainDlg, text, L"Error!", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

int ReadStore(LPWSTR text, int size) {
    return GetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), text, size);
}

void ShowStore(LPCWSTR text) {
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), text);
}

void LockRecipient(BOOL locked) {
    SendDlgItemMessageW(g_hMainDlg, IDC_RECIPIENT_IP, EM_SETREADONLY, locked, 0);
}

void CloseBox(LPCWSTR text) {
    CloseMessageBoxW(g_hMainDlg, text);
}

// The box over the window, and the desktop's notice that asks the same for
// a user who is not looking at it.
HANDLE OpenQuestion(const TransferQuestion& q) {
    QUESTIONBOXW question = {};
    question.cbSize = sizeof question;
    question.hwndOwner = g_hMainDlg;
    question.pszText = q.text;
    question.pszCaption = q.caption;
    question.pszYes = q.yes;
    question.pszNo = q.no;
    HQUESTIONBOX box = OpenQuestionBoxW(&question);
    if (!box)
        return nullptr;
    SHQUESTIONINFO desktop = {};
    desktop.cbSize = sizeof desktop;
    desktop.hBox = box;
    desktop.pszSummary = q.caption;
    desktop.pszBody = q.text;
    desktop.pszYes = q.yes;
    desktop.pszNo = q.no;
    SHNotifyQuestion(g_hMainDlg, &desktop);
    return box;
}

int WaitQuestion(HANDLE question, DWORD milliseconds) {
    return WaitQuestionBox(static_cast<HQUESTIONBOX>(question), milliseconds);
}

void CloseQuestion(HANDLE question) {
    auto box = static_cast<HQUESTIONBOX>(question);
    CloseQuestionBox(box);
    SHWithdrawQuestion(box);
}

// The desktop is told of a receive that ran its course: a whole file, or one
// whose bytes are kept under a name of its own. Stopped ones and those that
// ended with a box are not told.
void ReceiveEnded(const ReceiveReport& report) {
    switch (report.outcome) {
    case ReceiveOutcome::Whole:
    case ReceiveOutcome::Ended:
    case ReceiveOutcome::Overrun:
    case ReceiveOutcome::Failed:
    case ReceiveOutcome::Unnamed:
        break;
    default:
        return;
    }
    if (report.stopped || !report.path)
        return;
    const bool whole = report.outcome == ReceiveOutcome::Whole;
    SHRECEIVEINFO info = {};
    info.cbSize = sizeof(info);
    info.fComplete = whole && report.declared > 0;
    info.pszFile = report.path;
    info.cbDeclared = report.declared > 0 ? (ULONGLONG)report.declared : 0;
    info.cbArrived = report.received > 0 ? (ULONGLONG)report.received : 0;
    SHNotifyReceive(g_hMainDlg, &info);
}

void NoticeFailure(LPCWSTR file, int64_t declared, int64_t received, LPCWSTR why) {
    SHRECEIVEINFO info = {};
    info.cbSize = sizeof(info);
    info.fComplete = FALSE;
    info.pszFile = file;
    info.cbDeclared = declared > 0 ? (ULONGLONG)declared : 0;
    info.cbArrived = received > 0 ? (ULONGLONG)received : 0;
    info.pszReason = why;
    SHNotifyReceive(g_hMainDlg, &info);
}

constexpr StatusFace kWindowFace = {
    .setIdle = SetIdle,
    .setStatusText = SetStatus,
    .setProgress = SetProgress,
    .showBytes = nullptr,
    .showError = ShowBox,
    .readStore = ReadStore,
    .showStore = ShowStore,
    .lockRecipient = LockRecipient,
    .withdrawError = CloseBox,
    .openQuestion = OpenQuestion,
    .waitQuestion = WaitQuestion,
    .closeQuestion = CloseQuestion,
    .receiveEnded = ReceiveEnded,
    .noticeFailure = NoticeFailure,
};

} // namespace

void UseWindowStatusFace() {
    UseStatusFace(kWindowFace);
}
