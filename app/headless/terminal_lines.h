// SPDX-License-Identifier: MIT
// What the program without a window writes: one line for each file received
// or sent, and the progress line of a send on a terminal. Sizes are in
// binary units, as everywhere in the program ("3.2 MiB": 3.2 times 2^20
// bytes); times in seconds with one decimal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/base.h"
#include "shared/status.h"

// A name as a line shows it: each character that would hide what it is (a
// control, a line break, a mark that turns the text) as '_'.
std::wstring ShownName(const std::wstring& name);
// A device path as the system names it ("\home\ann" is "/home/ann").
std::wstring HostPathText(const std::wstring& devicePath);
// An error box's lines in one line, joined by ": ".
std::wstring OneLine(const std::wstring& boxText);

// "received photo.jpg, 3.2 MiB, from 192.0.2.7 in 0.4 s", or "not received:
// photo.jpg from 192.0.2.7: the connection ended at 1.1 of 3.2 MiB, kept as
// photo.jpg.part" and the like: what became of one connection.
std::wstring ReceiveLine(const ReceiveReport& report);
// "sent photo.jpg, 3.2 MiB, to 192.0.2.7 in 0.4 s".
std::wstring SentLine(const std::wstring& name, int64_t size, const std::wstring& to,
                      DWORD elapsedMs);
// "not sent: photo.jpg to 192.0.2.7: REASON".
std::wstring NotSentLine(const std::wstring& name, const std::wstring& to,
                         const std::wstring& reason);

// The line a send redraws in place while it runs, at most width characters:
// "photo.jpg  45%  12.3 MiB/s  0:07 left", the name cut short ("…") to make
// room; "--" for a rate not yet known.
std::wstring ProgressLine(const std::wstring& name, int64_t done, int64_t total,
                          double bytesPerSecond, int width);
