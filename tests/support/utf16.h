// SPDX-License-Identifier: MIT
// Registry text data as the store keeps it: UTF-16LE code units.
#pragma once

#include <string>
#include <vector>

inline std::vector<unsigned char> Utf16(const std::u16string& units) {
    std::vector<unsigned char> bytes;
    for (char16_t u : units) {
        bytes.push_back((unsigned char)(u & 0xFF));
        bytes.push_back((unsigned char)(u >> 8));
    }
    return bytes;
}
