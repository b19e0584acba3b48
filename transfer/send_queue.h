// SPDX-License-Identifier: MIT
// Several files sent with one press of Send: one after another, each over a
// connection of its own with the usual header, so that every receiver sees
// ordinary single transfers.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

// parameter: a std::vector<std::wstring>* of two or more device paths, made
// with new; the worker owns and deletes it.
DWORD SendQueueThread(LPVOID parameter);

// A file of the queue that was not sent, and why in one line.
struct NotSentFile {
    std::wstring name;
    std::wstring reason;
};

// The status line's texts of a queue: the file that runs ("Sending 2 of 5"),
// its rate format (one "%6.2f"), and the end ("5 files sent.", "4 of 5 files
// sent.").
std::wstring QueueStepText(size_t index, size_t count);
std::wstring QueueRateFormat(size_t index, size_t count);
std::wstring QueueEndText(size_t sent, size_t count);
// The one box that names the files not sent: a line each, as many as fit on
// the screen (maxLines), then how many more.
std::wstring NotSentBoxText(const std::vector<NotSentFile>& failed, size_t maxLines);
