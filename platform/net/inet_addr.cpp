// SPDX-License-Identifier: MIT
// Dotted IPv4 text: one to four parts, each decimal, octal (leading 0) or hex
// (leading 0x); the last part fills the bytes that remain.
#include <cstring>

#include "platform/net/winsock.h"

namespace {

// Reads one part at *p; false on no digits or a value past 32 bits.
bool ReadPart(const char*& p, uint64_t& value) {
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    const char* start = p;
    value = 0;
    for (;; ++p) {
        int digit;
        char c = *p;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if (digit >= base)
            return false;
        value = value * (uint64_t)base + (uint64_t)digit;
        if (value > 0xffffffffull)
            return false;
    }
    return p != start;
}

} // namespace

ULONG inet_addr(const char* text) {
    if (!text)
        return INADDR_NONE;
    uint64_t parts[4];
    int count = 0;
    const char* p = text;
    for (;;) {
        if (count == 4 || !ReadPart(p, parts[count]))
            return INADDR_NONE;
        ++count;
        if (*p == '\0')
            break;
        if (*p != '.')
            return INADDR_NONE;
        ++p;
    }
    uint64_t value = 0;
    for (int i = 0; i < count - 1; ++i) {
        if (parts[i] > 0xff)
            return INADDR_NONE;
        value |= parts[i] << (24 - 8 * i);
    }
    uint64_t lastLimit = 0xffffffffull >> (8 * (count - 1));
    if (parts[count - 1] > lastLimit)
        return INADDR_NONE;
    value |= parts[count - 1];
    BYTE bytes[4] = {(BYTE)(value >> 24), (BYTE)(value >> 16), (BYTE)(value >> 8), (BYTE)value};
    ULONG network;
    std::memcpy(&network, bytes, sizeof network);
    return network;
}
