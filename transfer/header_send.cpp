// SPDX-License-Identifier: MIT
// Writing the transfer header to a connected socket.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "transfer/header.h"

// Puts the final part of a path, converted to the ANSI code page, and the size on the wire as two
// lines and a blank line. A name that does not convert, is too long or holds a line break ends the
// send before any byte leaves.
TransferName TransferNameFromPath(LPCWSTR path, char* name) {
    const WCHAR* slash = std::wcsrchr(path, L'\\');
    const WCHAR* start = slash ? slash + 1 : path;
    name[0] = '\0';
    size_t length = std::wcslen(start);
    if (length == 0)
        return TransferName::Ok;
    int bytes = WideCharToMultiByte(CP_ACP, 0, start, (int)length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return TransferName::NotText;
    if (bytes > TRANSFER_NAME_MAX)
        return TransferName::TooLong;
    if (WideCharToMultiByte(CP_ACP, 0, start, (int)length, name, TRANSFER_NAME_MAX, nullptr,
                            nullptr) != bytes)
        return TransferName::NotText;
    // The explicit length kept the terminator out of bytes, so name needs TRANSFER_NAME_MAX + 1
    // bytes.
    name[bytes] = '\0';
    // The parser splits lines at '\n', so such a name would be cut short.
    return std::strchr(name, '\n') ? TransferName::LineBreak : TransferName::Ok;
}

int SendTransferHeader(SOCKET s, LPCWSTR path, int64_t size) {
    char name[TRANSFER_NAME_MAX + 1];
    if (TransferNameFromPath(path, name) != TransferName::Ok)
        return 0;
    char sizeText[24];
    int sizeLength = std::snprintf(sizeText, sizeof sizeText, "%lld", (long long)size);

    send(s, "Filename:", 9, 0);
    send(s, name, (int)std::strlen(name), 0);
    send(s, "\nFile-size:", 11, 0);
    send(s, sizeText, sizeLength, 0);
    send(s, "\n\n", 2, 0);
    return 9 + (int)std::strlen(name) + 11 + sizeLength + 2;
}
