// SPDX-License-Identifier: MIT
// The face in force, and what the transfers read and ask through it.
#include "shared/status_face.h"

namespace {

void NoIdle(BOOL) {}
void NoText(LPCWSTR, bool) {}
void NoProgress(int) {}
void NoError(LPCWSTR, bool, bool) {}
// The terminator needs room for one character; with a null text or a size of 0 nothing is written,
// and the length is still 0.
int NothingGiven(LPWSTR text, int size) {
    if (text && size > 0)
        text[0] = L'\0';
    return 0;
}
void NoStore(LPCWSTR) {}
HANDLE NoQuestion(const TransferQuestion&) {
    return nullptr;
}
int NoAnswer(HANDLE, DWORD) {
    return IDNO;
}
void NoClose(HANDLE) {}
void NoReport(const ReceiveReport&) {}
void NoNotice(LPCWSTR, int64_t, int64_t, LPCWSTR) {}

constexpr StatusFace kSilent = {
    .setIdle = NoIdle,
    .setStatusText = NoText,
    .setProgress = NoProgress,
    .showBytes = nullptr,
    .showError = NoError,
    .readStore = NothingGiven,
    .showStore = NoStore,
    .lockRecipient = NoIdle,
    .withdrawError = NoStore,
    .openQuestion = NoQuestion,
    .waitQuestion = NoAnswer,
    .closeQuestion = NoClose,
    .receiveEnded = NoReport,
    .noticeFailure = NoNotice,
};

// Chosen before any other thread starts, read by all of them afterwards.
const StatusFace* s_face = &kSilent;

} // namespace

void UseStatusFace(const StatusFace& face) {
    // Only the address is kept, without a lock, so a temporary face would leave s_face dangling.
    s_face = &face;
}

const StatusFace& CurrentStatusFace() {
    return *s_face;
}

void ShowTransferBytes(int64_t done, int64_t total) {
    // The one slot that may be null; the others are called unchecked, so a face must fill them.
    if (s_face->showBytes)
        s_face->showBytes(done, total);
}

int ReadStoreText(LPWSTR text, int size) {
    return s_face->readStore(text, size);
}

void ShowStoreText(LPCWSTR text) {
    s_face->showStore(text);
}

void LockRecipient(BOOL locked) {
    s_face->lockRecipient(locked);
}

void WithdrawError(LPCWSTR text) {
    s_face->withdrawError(text);
}

HANDLE OpenTransferQuestion(const TransferQuestion& question) {
    return s_face->openQuestion(question);
}

// Under kSilent this returns IDNO at once, whatever the time allowed, not MB_TIMEDOUT.
int WaitTransferQuestion(HANDLE question, DWORD milliseconds) {
    return s_face->waitQuestion(question, milliseconds);
}

void CloseTransferQuestion(HANDLE question) {
    s_face->closeQuestion(question);
}

void TellReceiveEnded(const ReceiveReport& report) {
    s_face->receiveEnded(report);
}

void NoticeReceiveFailure(LPCWSTR file, int64_t declared, int64_t received, LPCWSTR why) {
    s_face->noticeFailure(file, declared, received, why);
}
