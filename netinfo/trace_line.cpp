// SPDX-License-Identifier: MIT
// TraceLine formats one line itself, so that wide names come out as UTF-8
// whatever the C locale says.
#include "netinfo/trace_line.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/base/base.h"

namespace {

// Appends a wide text as UTF-8; a character that has no UTF-8 form shows as '?'.
void AppendWide(std::string& line, const wchar_t* text) {
    if (!text) {
        line += "(null)";
        return;
    }
    for (; *text; ++text) {
        char bytes[8];
        int n = WideCharToMultiByte(CP_UTF8, 0, text, 1, bytes, sizeof bytes, nullptr, nullptr);
        if (n > 0)
            line.append(bytes, (size_t)n);
        else
            line += '?';
    }
}

void Format(std::string& line, const char* format, va_list args) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%' || p[1] == '\0') {
            line += *p;
            continue;
        }
        switch (*++p) {
        case 's': {
            const char* text = va_arg(args, const char*);
            line += text ? text : "(null)";
            break;
        }
        case 'S':
            AppendWide(line, va_arg(args, const wchar_t*));
            break;
        case 'd':
            line += std::to_string(va_arg(args, int));
            break;
        case '%':
            line += '%';
            break;
        default:
            line += '%';
            line += *p;
            break;
        }
    }
}

} // namespace

void TraceLine(const char* format, ...) {
    std::string line;
    va_list args;
    va_start(args, format);
    try {
        Format(line, format, args);
        line += '\n';
    } catch (...) {
        line.clear(); // out of memory: the line is dropped, the program goes on
    }
    va_end(args);
    if (line.empty())
        return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
