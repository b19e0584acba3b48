// SPDX-License-Identifier: MIT
// Several files sent with one press of Send: one after another, each over a
// connection of its own with the usual header, so that every receiver sees
// ordinary single transfers.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"
#include "transfer/send.h"

// Sends the order's files (two or more) one after another on the calling
// worker, which runs them as one transfer (TransferScope, shared/status.h).
// A file that fails does not stop the others; Stop ends the one that runs and
// the rest. Returns the worker's result.
DWORD SendQueue(const SendOrder& order);

// A file of the queue that was not sent, and why in one line.
struct NotSentFile {
    std::wstring name;
    std::wstring reason;
};

// The status line's texts of a queue: the file that runs ("Sending 2 of 5"),
// its rate format (one "%6.2f"), the receiver taking nothing, the wait for
// its close, the end ("5 files sent.", "4 of 5 files sent.") and the end
// after Stop ("Canceled: 1 of 3 files sent.").
std::wstring QueueStepText(size_t index, size_t count);
std::wstring QueueRateFormat(size_t index, size_t count);
std::wstring QueueStalledText(size_t index, size_t count);
std::wstring QueueClosingText(size_t index, size_t count);
std::wstring QueueEndText(size_t sent, size_t count);
std::wstring QueueCanceledText(size_t sent, size_t count);
// The one box that names the files not sent: a line each, as many as fit on
// the screen (maxLines), then how many more.
std::wstring NotSentBoxText(const std::vector<NotSentFile>& failed, size_t maxLines);
