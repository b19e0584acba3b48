// SPDX-License-Identifier: MIT
// Plain words for the socket errors a user meets.
#include "transfer/error_hints.h"

#include <cwchar>

#include "platform/net/winsock.h"

const WCHAR UNKNOWN_HOST_HINT[] = L"No computer of that name was found.";
const WCHAR STORE_MISSING_LINE[] = L"The store folder is missing.";

LPCWSTR ConnectErrorHint(int error) {
    switch (error) {
    case WSAECONNREFUSED:
        return L"Nothing is listening at that address: is Zaprel running there?";
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return L"The address cannot be reached from this network.";
    case WSAETIMEDOUT:
        return L"No answer: the address may be wrong or a firewall blocks port 2904.";
    case WSAEINVAL:
        return L"That is not the address of a computer: check what you typed.";
    default:
        return nullptr;
    }
}

LPCWSTR BindErrorHint(int error) {
    return error == WSAEADDRINUSE ? L"Port 2904 is in use by another program." : nullptr;
}

void AppendErrorHint(LPWSTR text, size_t size, LPCWSTR hint) {
    if (!hint)
        return;
    size_t used = std::wcslen(text);
    size_t added = std::wcslen(hint);
    // The text's own line already ends with its line feed.
    if (used + added + 1 > size)
        return;
    std::wmemcpy(text + used, hint, added + 1);
}
