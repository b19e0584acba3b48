// SPDX-License-Identifier: MIT
// The files chosen to send. One file is the file field's text, as the file
// chooser leaves it; several (dropped together, or handed over together) are
// kept here in the order given while the field shows a summary of them.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

// What a summary may take to fit the file field: its width, 127 dialog
// units, is about 32 characters of the dialog font's average width (a dialog
// unit across is a quarter of it), and names are mostly narrower letters.
constexpr size_t FILE_FIELD_CHARS = 32;

// UI thread. Shows one file's path in the file field with its end in view
// (the name, which a long path would otherwise hide) and forgets a list.
void ShowChosenFile(LPCWSTR path);
// UI thread. Keeps two or more paths, in order, and shows their summary.
void ShowChosenFiles(const std::vector<std::wstring>& paths);
// UI thread. The files a press of Send sends: the list, else the field's one
// path; empty when nothing is chosen.
std::vector<std::wstring> FilesToSend();

// The summary of several files: their count, then as many of their names as
// fit in budget characters, and "…" when some are left out
// ("3 files: a.jpg, b.jpg, …").
std::wstring SummarizeFiles(const std::vector<std::wstring>& paths, size_t budget);
