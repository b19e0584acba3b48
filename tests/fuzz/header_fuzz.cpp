// SPDX-License-Identifier: MIT
// libFuzzer target for the transfer header: the gathering rule and the parse
// against a plain second reading of the same rules, on any bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "transfer/header.h"

namespace {

// Runs each input through ParseTransferHeader and IsTransferHeaderComplete and aborts on a
// disagreement, which libFuzzer reports as a crash. The expected answer comes from Reference,
// which splits the text into lines, hands the size value to ReferenceSize and returns a Reading.
// The name, size and offset of a Reading count only when ok is set, as a refused header may leave
// them partly filled. Nothing is kept from one input to the next.
struct Reading {
    bool ok = false;
    std::string name;
    int64_t size = 0;
    int offset = 0;
};

// Skips white space, takes one sign and stops at the first character that is no digit: " -12x"
// gives -12, and no digits give 0.
int64_t ReferenceSize(const std::string& v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || (v[i] >= '\t' && v[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        negative = v[i++] == '-';
    __int128 value = 0;
    // This is 2^63, one above INT64_MAX. Once the value reaches it, further digits are skipped, so
    // the 128-bit number cannot overflow however long the input is.
    const __int128 cap = (__int128)INT64_MAX + 1;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        if (value < cap)
            value = value * 10 + (v[i] - '0');
    if (negative)
        return value >= cap ? INT64_MIN : (int64_t)-value;
    return value > INT64_MAX ? INT64_MAX : (int64_t)value;
}

Reading Reference(const uint8_t* data, size_t size) {
    Reading r;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Text ends at the first null byte, so a blank line after it does not count.
    text = text.substr(0, text.find('\0'));
    size_t end = text.find("\n\n");
    if (end == std::string::npos)
        return r;
    std::vector<std::string> lines;
    if (end > 0) {
        // The added newline lets the loop find the last line too.
        std::string head = text.substr(0, end) + "\n";
        for (size_t at = 0, nl; (nl = head.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(head.substr(at, nl - at));
    }
    for (const std::string& line : lines) {
        size_t colon = line.find(':');
        if (line.size() > 519 || colon == std::string::npos)
            return r;
        std::string key = line.substr(0, colon), value = line.substr(colon + 1);
        if (key == "Filename") {
            if (value.size() > 259)
                return r;
            r.name = value;
        } else if (key == "File-size") {
            r.size = ReferenceSize(value);
        }
    }
    r.ok = true;
    // For "a:b\n\n" the blank line is found at 3, and the offset is 5.
    r.offset = (int)end + 2;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (size_t)TRANSFER_CHUNK)
        return 0;
    // An exact-size copy, so that any read past the bytes shows.
    std::vector<char> bytes(data, data + size);
    const char* p = bytes.data();
    const int count = (int)size;

    TransferHeader header;
    int offset = -1;
    bool ok = ParseTransferHeader(p, count, &header, &offset);
    bool complete = IsTransferHeaderComplete(p, count);
    Reading want = Reference(data, size);

    if (ok != want.ok)
        std::abort();
    if (ok && (!complete || header.fileName != want.name || header.fileSize != want.size ||
               offset != want.offset || offset < 2 || offset > count ||
               std::strlen(header.fileName) > 259))
        std::abort();
    // Incomplete bytes can only be short of the blank line.
    if (!complete && (ok || std::memchr(p, '\0', size) || size >= (size_t)TRANSFER_CHUNK))
        std::abort();
    return 0;
}
