// SPDX-License-Identifier: MIT
// Conversion between wide text (UTF-32 wchar_t) and narrow text (UTF-8).
// Invalid input or a destination without room makes the call fail with 0.
#include <cstring>
#include <string>

#include "platform/base/base.h"

namespace {

// Surrogates are refused because they are halves of UTF-16 pairs, not characters.
bool IsScalar(char32_t c) {
    return c < 0x110000 && !(c >= 0xD800 && c <= 0xDFFF);
}

// Decodes one UTF-8 sequence at s[i]; advances i. False on a malformed sequence.
bool DecodeUtf8(const unsigned char* s, size_t n, size_t& i, char32_t& out) {
    // The caller must ensure i < n. On failure i and out stay unchanged. E2 82 AC gives 2, then
    // 0x82, then 0x20AC, and i moves on by 3.
    unsigned char b = s[i];
    if (b < 0x80) {
        out = b;
        i += 1;
        return true;
    }
    size_t len;
    char32_t c;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        c = b & 0x07;
    } else {
        // A continuation byte (80 to BF) cannot start a sequence, nor can F8 and above.
        return false;
    }
    // Keeps the loop below from reading past the end when the text stops in mid-sequence.
    if (i + len > n)
        return false;
    for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    // The least value that needs each length, indexed by len. It refuses overlong forms: C0 80
    // decodes to 0, below 0x80, and so cannot smuggle in a NUL.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || !IsScalar(c))
        return false;
    out = c;
    i += len;
    return true;
}

// out needs room for 4 bytes, and c must have passed IsScalar. U+00E9 takes the two-byte branch:
// 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
size_t EncodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = (char)c;
        return 1;
    }
    if (c < 0x800) {
        out[0] = (char)(0xC0 | (c >> 6));
        out[1] = (char)(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = (char)(0xE0 | (c >> 12));
        out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (char)(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (c >> 18));
    out[1] = (char)(0x80 | ((c >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((c >> 6) & 0x3F));
    out[3] = (char)(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

int MultiByteToWideChar(UINT, DWORD, LPCSTR src, int cbMultiByte, LPWSTR dst, int cchWideChar) {
    if (src == nullptr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length includes the terminator, so "ab" gives 3; a length of 2 gives 2, and no
    // terminator is added to the result.
    size_t n = cbMultiByte < 0 ? std::strlen(src) + 1 : (size_t)cbMultiByte;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    // Converted here first, so dst is untouched if a later character is invalid or the room is too
    // small.
    std::wstring out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        char32_t c;
        if (!DecodeUtf8(s, n, i, c)) {
            SetLastError(1113); // no mapping for the character
            return 0;
        }
        out.push_back((wchar_t)c);
    }
    // Asking for the size still decodes everything, so invalid text already fails at this step.
    if (cchWideChar == 0)
        return (int)out.size();
    if (out.size() > (size_t)cchWideChar) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(wchar_t));
    return (int)out.size();
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR src, int cchWideChar, LPSTR dst, int cbMultiByte,
                        LPCSTR, BOOL* usedDefaultChar) {
    // Stays FALSE in every case: a character that cannot be converted fails the call instead of
    // being replaced by a default.
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    if (src == nullptr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = cchWideChar < 0 ? std::wcslen(src) + 1 : (size_t)cchWideChar;
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = (char32_t)src[i];
        if (!IsScalar(c)) {
            SetLastError(1113);
            return 0;
        }
        char buf[4];
        out.append(buf, EncodeUtf8(c, buf));
    }
    if (cbMultiByte == 0)
        return (int)out.size();
    // Compared in bytes, not characters: one U+20AC needs 3.
    if (out.size() > (size_t)cbMultiByte) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return (int)out.size();
}
