// SPDX-License-Identifier: MIT
// The progress bar's percentage and the rate window shared by both workers.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

// A window that has lasted longer than this many milliseconds closes at its
// next chunk and shows its rate.
constexpr DWORD RATE_WINDOW_MS = 3000;
// Room for a rate text and its terminator.
constexpr int RATE_TEXT_SIZE = 72;

// bytesDone / bytesTotal * 100, truncated toward zero; 0 while the total is 0.
// Values beyond the int range are held at its ends.
int TransferPercent(int64_t bytesDone, int64_t bytesTotal);

// Sets the progress bar to TransferPercent, held within 0..100, unless the
// calling worker's thread has set that same position last; the bytes go to
// the status surface's face every time (ShowTransferBytes).
void SetTransferProgress(int64_t bytesDone, int64_t bytesTotal);
// Sets the bar to TransferPercent, held within 0..100, whatever was set last.
void ShowTransferProgress(int64_t bytesDone, int64_t bytesTotal);
// The bar at 0 for a transfer that starts on the calling thread, which may
// have run others before it.
void StartTransferProgress();

// Kilobytes per second over a window: bytes / 1024 over milliseconds / 1000.
double TransferRate(int64_t windowBytes, DWORD elapsedMs);

// Formats rateFormat (one "%6.2f") with the rate into text; false when the
// text would not fit.
bool FormatRate(LPWSTR text, int textSize, LPCWSTR rateFormat, double rate);

struct RateWindow {
    DWORD windowStart;
    int64_t windowBytes;
    // The calling worker's kind of transfer (-1 for none) and what every
    // transfer of that kind had moved when the window started: transfers of
    // one kind that overlap each show the rate of them all.
    int kind;
    int64_t sharedStart;

    // Starts a window at now, on the thread of the worker that counts in it.
    void Restart(DWORD now);
    // Counts one chunk. When the window has lasted longer than
    // RATE_WINDOW_MS it closes instead: the rate goes to *rate, the next
    // window starts at now, and the result is true. The closing chunk is
    // counted in neither window.
    bool Count(int64_t chunkBytes, DWORD now, double* rate);
    // Count, and show the rate of a window that closed on the status line:
    // while other transfers of the same kind run, the rate of them all over
    // the window.
    void AddChunk(int64_t chunkBytes, DWORD now, LPCWSTR rateFormat);
};
