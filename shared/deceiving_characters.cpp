// SPDX-License-Identifier: MIT
#include "shared/deceiving_characters.h"

bool HidesWhatItIs(WCHAR c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200b || c == 0x200e ||
           c == 0x200f || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

std::wstring WithoutDeceivingCharacters(std::wstring text) {
    // Each hit is overwritten in place, so the length never changes: a, U+202E, b comes back as a,
    // '_', b.
    for (wchar_t& c : text)
        if (HidesWhatItIs(c))
            c = L'_';
    return text;
}
