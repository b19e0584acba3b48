// SPDX-License-Identifier: MIT
// What the status line and the error box say about a queue of sends.
#include <cwchar>

#include "transfer/send_queue.h"

// The index counts from zero, so index 1 of 5 reads "Sending 2 of 5". The rate format and the
// stalled text are built on this one, so new wording here reaches both.
std::wstring QueueStepText(size_t index, size_t count) {
    return L"Sending " + std::to_wstring(index + 1) + L" of " + std::to_wstring(count);
}

// The result is a format string itself: a percent sign added to the step text would be read as a
// conversion.
std::wstring QueueRateFormat(size_t index, size_t count) {
    return QueueStepText(index, count) + L" (%6.2f kb/sec)";
}

std::wstring QueueStalledText(size_t index, size_t count) {
    return QueueStepText(index, count) + L" (waiting for the receiver)";
}

std::wstring QueueClosingText(size_t index, size_t count) {
    return L"Waiting for the receiver (" + std::to_wstring(index + 1) + L" of " +
           std::to_wstring(count) + L")";
}

std::wstring QueueEndText(size_t sent, size_t count) {
    if (sent == count)
        return std::to_wstring(count) + L" files sent.";
    return std::to_wstring(sent) + L" of " + std::to_wstring(count) + L" files sent.";
}

std::wstring QueueCanceledText(size_t sent, size_t count) {
    return L"Canceled: " + std::to_wstring(sent) + L" of " + std::to_wstring(count) +
           L" files sent.";
}

std::wstring NotSentBoxText(const std::vector<NotSentFile>& failed, size_t maxLines) {
    std::wstring text =
        failed.size() == 1 ? L"This file was not sent:" : L"These files were not sent:";
    // The heading takes a line; a last one says how many more there are.
    size_t room = maxLines > 2 ? maxLines - 1 : 1;
    // When not all fit, one line of the room goes to the count: with 12 lines the room is 11, so
    // 11 failures are all named, while 12 give 10 names and "2 more not sent."
    size_t shown = failed.size() <= room ? failed.size() : room - 1;
    // A reason must hold no line break, or the box outgrows maxLines; SendQueue joins its lines
    // first.
    for (size_t i = 0; i < shown; ++i)
        text += L"\n" + failed[i].name + L": " + failed[i].reason;
    if (shown < failed.size())
        text += L"\n" + std::to_wstring(failed.size() - shown) + L" more not sent.";
    return text;
}
