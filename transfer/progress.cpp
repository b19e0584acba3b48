// SPDX-License-Identifier: MIT
// Progress percentage and transfer rate.
#include "transfer/progress.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <cwchar>

#include "shared/status.h"

int TransferPercent(int64_t bytesDone, int64_t bytesTotal) {
    if (bytesTotal == 0)
        return 0;
    // Division first, as the position has always been computed.
    double percent = (double)bytesDone / (double)bytesTotal * 100.0;
    if (percent >= (double)INT_MAX)
        return INT_MAX;
    if (percent <= (double)INT_MIN)
        return INT_MIN;
    return (int)percent;
}

namespace {

// The position the calling worker's thread set last. Each worker runs on a
// thread of its own and repeats no position it has set already: with a send
// and a receive at once, two workers a percent apart would otherwise take
// turns setting the bar after every chunk, each time a trip to the UI thread.
thread_local int t_lastPosition = -1;

int PositionOf(int64_t bytesDone, int64_t bytesTotal) {
    int percent = TransferPercent(bytesDone, bytesTotal);
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

} // namespace

void SetTransferProgress(int64_t bytesDone, int64_t bytesTotal) {
    // A face that shows bytes sees every chunk; the bar only its percent.
    ShowTransferBytes(bytesDone, bytesTotal);
    int position = PositionOf(bytesDone, bytesTotal);
    if (position == t_lastPosition)
        return;
    t_lastPosition = position;
    SetProgressPos(position);
}

void ShowTransferProgress(int64_t bytesDone, int64_t bytesTotal) {
    t_lastPosition = PositionOf(bytesDone, bytesTotal);
    SetProgressPos(t_lastPosition);
}

void StartTransferProgress() {
    ShowTransferProgress(0, 0);
}

double TransferRate(int64_t windowBytes, DWORD elapsedMs) {
    double kilobytes = (double)windowBytes * 0.0009765625;
    double seconds = (double)elapsedMs * 0.001;
    return kilobytes / seconds;
}

bool FormatRate(LPWSTR text, int textSize, LPCWSTR rateFormat, double rate) {
    // The number is formatted here rather than by swprintf: the program runs
    // in the user's locale, and the rate text always shows a decimal point.
    char number[64];
    auto [numberEnd, error] =
        std::to_chars(number, number + sizeof number, rate, std::chars_format::fixed, 2);
    if (error != std::errc() || textSize <= 0)
        return false;
    const int numberLength = (int)(numberEnd - number);

    int out = 0;
    auto put = [&](WCHAR c) {
        if (out + 1 >= textSize)
            return false;
        text[out++] = c;
        return true;
    };
    static const WCHAR kField[] = L"%6.2f";
    const size_t fieldLength = std::wcslen(kField);
    bool done = false;
    for (const WCHAR* p = rateFormat; *p;) {
        if (!done && std::wcsncmp(p, kField, fieldLength) == 0) {
            for (int pad = numberLength; pad < 6; ++pad)
                if (!put(L' '))
                    return false;
            for (int i = 0; i < numberLength; ++i)
                if (!put((WCHAR)number[i]))
                    return false;
            p += fieldLength;
            done = true;
        } else if (!put(*p++)) {
            return false;
        }
    }
    text[out] = L'\0';
    return true;
}

namespace {

// The bytes every receive, and every send, has moved in this run.
std::atomic<int64_t> s_moved[2];

} // namespace

void RateWindow::Restart(DWORD now) {
    windowStart = now;
    windowBytes = 0;
    TransferKind running;
    kind = CurrentTransferKind(&running) ? (int)running : -1;
    sharedStart = kind >= 0 ? s_moved[kind].load() : 0;
}

bool RateWindow::Count(int64_t chunkBytes, DWORD now, double* rate) {
    // Unsigned subtraction: a wrap of the tick count between the two ticks
    // still gives the true number of milliseconds.
    DWORD elapsed = now - windowStart;
    if (elapsed <= RATE_WINDOW_MS) {
        windowBytes += chunkBytes;
        return false;
    }
    *rate = TransferRate(windowBytes, elapsed);
    Restart(now);
    return true;
}

void RateWindow::AddChunk(int64_t chunkBytes, DWORD now, LPCWSTR rateFormat) {
    const DWORD elapsed = now - windowStart;
    const int64_t movedBefore = kind >= 0 ? s_moved[kind].fetch_add(chunkBytes) : 0;
    const int64_t windowSharedStart = sharedStart;
    double rate = 0;
    if (!Count(chunkBytes, now, &rate))
        return;
    // As for the worker's own window, the closing chunk counts in neither.
    if (kind >= 0 && RunningTransferCount((TransferKind)kind) > 1)
        rate = TransferRate(movedBefore - windowSharedStart, elapsed);
    sharedStart = movedBefore + chunkBytes;
    WCHAR text[RATE_TEXT_SIZE];
    if (FormatRate(text, RATE_TEXT_SIZE, rateFormat, rate))
        SetStatusText(text);
}
