// SPDX-License-Identifier: MIT
// Texts made to fit the width a control shows them in, measured in its font.
#pragma once

#include <functional>
#include <string>

#include "platform/base/base.h"

// Whether a text fits where it is to be shown.
using FitsText = std::function<bool(const std::wstring&)>;

// UI thread. Whether text fits the width that control (an edit, or a row of
// a list box) draws text in, set in its font.
bool FitsControl(HWND control, const std::wstring& text);

// start and end as one text that fits: whole when it does, else with start
// shortened and "…" after what is left of it. end is never shortened.
std::wstring FitShorteningStart(const std::wstring& start, const std::wstring& end,
                                const FitsText& fits);
