// SPDX-License-Identifier: MIT
// The files chosen to send. One file is the file field's text, as the file
// chooser leaves it; several (dropped together, or handed over together) are
// kept here in the order given while the field shows a summary of them.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"
#include "shared/text_fit.h"

// UI thread. Shows one file's path in the file field with its end in view
// (the name, which a long path would otherwise hide) and forgets a list.
void ShowChosenFile(LPCWSTR path);
// UI thread. Keeps two or more paths, in order, and shows their summary: as
// many names as the field shows in its font and width.
void ShowChosenFiles(const std::vector<std::wstring>& paths);
// UI thread. The files a press of Send sends: the list, else the field's one
// path; empty when nothing is chosen.
std::vector<std::wstring> FilesToSend();

// The summary of several files: their count, then as many of their names as
// fit, in order, and "…" when some are left out ("3 files: a.jpg, b.jpg, …").
std::wstring SummarizeFiles(const std::vector<std::wstring>& paths, const FitsText& fits);
