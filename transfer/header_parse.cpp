// SPDX-License-Identifier: MIT
// Reading the transfer header from the bytes gathered at a connection's start.
#include <cstring>
#include <string_view>

#include "transfer/header.h"

namespace {

// The text examined: up to the first NUL or the end of the bytes.
std::string_view ExaminedText(const char* data, int count) {
    if (!data || count <= 0)
        return {};
    const void* nul = std::memchr(data, '\0', (size_t)count);
    size_t length = nul ? (size_t)(static_cast<const char*>(nul) - data) : (size_t)count;
    return std::string_view(data, length);
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Leading white space, an optional sign, then digits up to the first other
// character; no digits give 0. Saturates instead of overflowing.
int64_t ReadSize(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const uint64_t limit = negative ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        uint64_t digit = (uint64_t)(text[i] - '0');
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    if (!negative)
        return (int64_t)value;
    return value == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(int64_t)value;
}

} // namespace

bool IsTransferHeaderComplete(const char* data, int count) {
    if (count >= TRANSFER_CHUNK)
        return true;
    std::string_view text = ExaminedText(data, count);
    return text.size() < (size_t)count || text.find("\n\n") != std::string_view::npos;
}

bool ParseTransferHeader(const char* data, int count, TransferHeader* header, int* dataOffset) {
    if (count > TRANSFER_CHUNK)
        count = TRANSFER_CHUNK;
    std::string_view text = ExaminedText(data, count);
    size_t end = text.find("\n\n");
    if (end == std::string_view::npos)
        return false;

    TransferHeader parsed;
    parsed.fileName[0] = '\0';
    parsed.fileSize = 0;
    std::string_view rest = text.substr(0, end);
    // A header that begins with the blank line has no lines at all.
    while (end > 0) {
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        if (line.size() > (size_t)TRANSFER_LINE_MAX)
            return false;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        if (key == "Filename") {
            if (value.size() > (size_t)TRANSFER_NAME_MAX)
                return false;
            std::memcpy(parsed.fileName, value.data(), value.size());
            parsed.fileName[value.size()] = '\0';
        } else if (key == "File-size") {
            parsed.fileSize = ReadSize(value);
        }
        if (newline == std::string_view::npos)
            break;
        rest.remove_prefix(newline + 1);
    }
    *header = parsed;
    *dataOffset = (int)end + 2;
    return true;
}
