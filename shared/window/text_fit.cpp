// SPDX-License-Identifier: MIT
// Texts made to fit their controls (see text_fit.h).
#include "shared/text_fit.h"

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"

bool FitsControl(HWND control, const std::wstring& text) {
    // An edit's text area, else a list box row's; a control that tells
    // neither takes any text.
    RECT area = {};
    SendMessageW(control, EM_GETRECT, 0, (LPARAM)&area);
    if (area.right <= area.left &&
        SendMessageW(control, LB_GETITEMRECT, 0, (LPARAM)&area) == LB_ERR)
        return true;
    HDC dc = GetDC(control);
    if (!dc)
        return true;
    SIZE size = {};
    BOOL measured = GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
    ReleaseDC(control, dc);
    return !measured || size.cx <= area.right - area.left;
}

namespace {

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::wstring FitShorteningStart(const std::wstring& start, const std::wstring& end,
                                const FitsText& fits) {
    if (fits(start + end))
        return start + end;
    const std::wstring more = L"\u2026";
    // The longest part of start that fits with "…" and end: texts grow
    // wider with every character, so the first that does not fit bounds it.
    size_t low = 0, high = start.size();
    while (low < high) {
        size_t mid = (low + high + 1) / 2;
        if (fits(start.substr(0, mid) + more + end))
            low = mid;
        else
            high = mid - 1;
    }
    // Never half a character.
    if (low > 0 && low < start.size() && IsLowSurrogate(start[low]))
        --low;
    return start.substr(0, low) + more + end;
}
