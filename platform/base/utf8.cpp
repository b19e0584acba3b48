// SPDX-License-Identifier: MIT
#include "platform/base/utf8.h"

#include "platform/base/base.h"

bool WideToUtf8(std::wstring_view wide, std::string& out) {
    out.clear();
    // Handled apart because WideCharToMultiByte refuses a length of 0 as an invalid parameter,
    // while empty text is a valid input here.
    if (wide.empty())
        return true;
    // The first call measures and the second fills. The explicit length means no terminator is
    // counted in n.
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), (int)wide.size(),
                                nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    out.resize((size_t)n);
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), (int)wide.size(),
                            out.data(), n, nullptr, nullptr) != n) {
        // out was already resized to n, so it must be emptied again to keep a failure from looking
        // like text.
        out.clear();
        return false;
    }
    return true;
}

bool Utf8ToWide(std::string_view narrow, std::wstring& out) {
    out.clear();
    // As in WideToUtf8, a length of 0 would be reported as an error.
    if (narrow.empty())
        return true;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, narrow.data(), (int)narrow.size(),
                                nullptr, 0);
    if (n <= 0)
        return false;
    out.resize((size_t)n);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, narrow.data(), (int)narrow.size(),
                            out.data(), n) != n) {
        out.clear();
        return false;
    }
    return true;
}
