// SPDX-License-Identifier: MIT
// The terminal's face: result lines, the program's own lines, and the
// progress line of a send, redrawn in place.
#include "app/headless/terminal_face.h"

#include <cstdio>

#include "app/headless/terminal_lines.h"
#include "platform/base/mutex.h"
#include "platform/console/console.h"
#include "shared/status_face.h"

namespace {

// How often the progress line is drawn again: often enough to look alive,
// seldom enough to cost nothing beside the bytes.
constexpr DWORD DRAW_EVERY_MS = 250;
// How much of each new reading of the rate goes into the rate shown.
constexpr double RATE_WEIGHT = 0.3;

// Set at start, read afterwards.
std::wstring s_store;
bool s_onTerminal = false;
int s_width = 80;

Mutex s_lock; // one line at a time
// The progress line.
std::wstring s_name GUARDED_BY(s_lock);
bool s_showing GUARDED_BY(s_lock) = false;
size_t s_drawn GUARDED_BY(s_lock) = 0; // characters on the terminal's line now
DWORD s_lastDraw GUARDED_BY(s_lock) = 0;
int64_t s_lastBytes GUARDED_BY(s_lock) = 0;
double s_rate GUARDED_BY(s_lock) = 0;

std::string Utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return "?";
    std::string narrow((size_t)size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize((size_t)size - 1);
    return narrow;
}

// The terminal's line is empty again.
void ClearLocked() REQUIRES(s_lock) {
    if (s_drawn == 0)
        return;
    std::string blank(s_drawn, ' ');
    std::fputc('\r', stderr);
    std::fputs(blank.c_str(), stderr);
    std::fputc('\r', stderr);
    std::fflush(stderr);
    s_drawn = 0;
}

void WriteLine(FILE* stream, const std::wstring& line) {
    MutexLock hold(s_lock);
    ClearLocked();
    std::fputs((Utf8(line) + "\n").c_str(), stream);
    std::fflush(stream);
}

void DrawLocked(int64_t done, int64_t total) REQUIRES(s_lock) {
    std::wstring line = ProgressLine(s_name, done, total, s_rate, s_width);
    const size_t length = line.size();
    if (length < s_drawn)
        line.append(s_drawn - length, L' ');
    std::fputc('\r', stderr);
    std::fputs(Utf8(line).c_str(), stderr);
    std::fflush(stderr);
    s_drawn = length > s_drawn ? length : s_drawn;
}

void NoIdle(BOOL) {}

// The program's own texts; a transfer's are told by its result line.
void ProgramText(LPCWSTR text, bool fromTransfer) {
    if (!fromTransfer && text && text[0])
        WriteErrorLine(L"zaprel: " + OneLine(text));
}

// A sender's status line is its files' alone (their watch speaks from a
// thread of its own): the result lines tell them.
void SendingText(LPCWSTR, bool) {}

void NoProgress(int) {}

void ProgramError(LPCWSTR text, bool fromTransfer, bool) {
    ProgramText(text, fromTransfer);
}

void ShowBytes(int64_t done, int64_t total) {
    const DWORD now = GetTickCount();
    MutexLock hold(s_lock);
    if (!s_showing)
        return;
    const DWORD since = now - s_lastDraw;
    // Drawn now and then; once shown, the line shows the last bytes at once
    // (the receiver's confirmation may still take a while).
    if (since < DRAW_EVERY_MS && (done < total || s_drawn == 0))
        return;
    // A reading over less than the usual while says little (the last bytes
    // right after a drawing): the rate shown stays.
    if (since >= DRAW_EVERY_MS && done >= s_lastBytes) {
        const double reading = (double)(done - s_lastBytes) * 1000.0 / since;
        s_rate = s_rate == 0 ? reading : s_rate * (1 - RATE_WEIGHT) + reading * RATE_WEIGHT;
    }
    s_lastDraw = now;
    s_lastBytes = done;
    DrawLocked(done, total);
}

int Store(LPWSTR text, int size) {
    if (!text || size <= 0)
        return 0;
    size_t n = s_store.size() < (size_t)size - 1 ? s_store.size() : (size_t)size - 1;
    s_store.copy(text, n);
    text[n] = L'\0';
    return (int)n;
}

int NothingGiven(LPWSTR text, int size) {
    if (text && size > 0)
        text[0] = L'\0';
    return 0;
}

// The store is the one given at start: nothing stands in for it.
void KeepStore(LPCWSTR) {}

// Nobody is there to answer.
HANDLE NoQuestion(const TransferQuestion&) {
    return nullptr;
}
int NoAnswer(HANDLE, DWORD) {
    return IDNO;
}
void NoClose(HANDLE) {}

void ReceiveEnded(const ReceiveReport& report) {
    WriteOutputLine(ReceiveLine(report));
}

void NoReport(const ReceiveReport&) {}

// The result line says it.
void NoNotice(LPCWSTR, int64_t, int64_t, LPCWSTR) {}

constexpr StatusFace kReceiverFace = {
    .setIdle = NoIdle,
    .setStatusText = ProgramText,
    .setProgress = NoProgress,
    .showBytes = nullptr,
    .showError = ProgramError,
    .readStore = Store,
    .showStore = KeepStore,
    .lockRecipient = NoIdle,
    .withdrawError = KeepStore,
    .openQuestion = NoQuestion,
    .waitQuestion = NoAnswer,
    .closeQuestion = NoClose,
    .receiveEnded = ReceiveEnded,
    .noticeFailure = NoNotice,
};

constexpr StatusFace kSenderFace = {
    .setIdle = NoIdle,
    .setStatusText = SendingText,
    .setProgress = NoProgress,
    .showBytes = ShowBytes,
    .showError = ProgramError,
    .readStore = NothingGiven,
    .showStore = KeepStore,
    .lockRecipient = NoIdle,
    .withdrawError = KeepStore,
    .openQuestion = NoQuestion,
    .waitQuestion = NoAnswer,
    .closeQuestion = NoClose,
    .receiveEnded = NoReport,
    .noticeFailure = NoNotice,
};

} // namespace

void UseTerminalFace(TerminalRole role, const std::wstring& store) {
    s_store = store;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    s_onTerminal = role == TerminalRole::Sender && GetConsoleMode(error, &mode);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (s_onTerminal && GetConsoleScreenBufferInfo(error, &info) && info.dwSize.X > 1)
        s_width = info.dwSize.X - 1; // the last column would wrap the line
    UseStatusFace(role == TerminalRole::Receiver ? kReceiverFace : kSenderFace);
}

void WriteOutputLine(const std::wstring& line) {
    WriteLine(stdout, line);
}

void WriteErrorLine(const std::wstring& line) {
    WriteLine(stderr, line);
}

void BeginProgressLine(const std::wstring& name) {
    MutexLock hold(s_lock);
    s_name = name;
    s_showing = s_onTerminal;
    s_lastDraw = GetTickCount();
    s_lastBytes = 0;
    s_rate = 0;
}

void EndProgressLine() {
    MutexLock hold(s_lock);
    s_showing = false;
    ClearLocked();
}
