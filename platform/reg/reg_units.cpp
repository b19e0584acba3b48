// SPDX-License-Identifier: MIT
// REG_SZ data between the program's 4-byte WCHAR units and the store's
// UTF-16LE units.
#include <cstring>

#include "platform/reg/reg_store.h"

namespace reg {

// Turns REG_SZ text from 4-byte units into little-endian UTF-16 bytes, and StoredToWide reverses
// it with the same arithmetic, so text accepted here comes back unchanged. Both clear `out` first
// and stop at the first bad unit, which can leave a partial result, so `out` counts only after
// true. Empty input succeeds with empty output.
bool WideToStored(const BYTE* data, size_t size, std::vector<BYTE>& out) {
    out.clear();
    if (size % sizeof(WCHAR) != 0)
        return false;
    out.reserve(size / 2);
    auto put = [&out](uint32_t unit) {
        out.push_back((BYTE)(unit & 0xFF));
        out.push_back((BYTE)(unit >> 8));
    };
    for (size_t i = 0; i < size; i += sizeof(WCHAR)) {
        uint32_t c;
        std::memcpy(&c, data + i, sizeof c);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c < 0x10000) {
            put(c);
        } else {
            c -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600: its top bits 0x3D give 0xD83D, its low ten bits
            // 0x200 give 0xDE00.
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        }
    }
    return true;
}

bool StoredToWide(const std::vector<BYTE>& stored, std::vector<BYTE>& out) {
    out.clear();
    if (stored.size() % 2 != 0)
        return false;
    out.reserve(stored.size() * 2);
    size_t n = stored.size() / 2;
    auto unit = [&stored](size_t k) -> uint32_t {
        return stored[2 * k] | (stored[2 * k + 1] << 8);
    };
    for (size_t k = 0; k < n; ++k) {
        uint32_t c = unit(k);
        // A low half met here has no high half before it, since the low half of a good pair is
        // skipped below.
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (k + 1 >= n)
                return false;
            uint32_t low = unit(k + 1);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++k;
        }
        WCHAR w = (WCHAR)c;
        const BYTE* p = reinterpret_cast<const BYTE*>(&w);
        out.insert(out.end(), p, p + sizeof w);
    }
    return true;
}

} // namespace reg
