// SPDX-License-Identifier: MIT
// The recipient of a send without a window, looked up once for all files.
#include "app/headless/recipient.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/nearby/nearby.h"
#include "platform/net/winsock.h"
#include "shared/nearby_service.h"

namespace {

// More computers than a network of people is likely to show at once.
constexpr int NEARBY_LOOKED_AT = 64;
// How often a look for nearby computers reads what it found.
constexpr DWORD LOOK_AGAIN_MS = 100;

std::wstring Dotted(ULONG address) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
    WCHAR text[16];
    std::swprintf(text, 16, L"%u.%u.%u.%u", (unsigned)b[0], (unsigned)b[1], (unsigned)b[2],
                  (unsigned)b[3]);
    return text;
}

// The address of the nearby computer of that name, once the look finds it or
// has had its answers; empty when none is.
std::wstring NearbyAddressOf(const std::wstring& name) {
    HNEARBY browse = SHBrowseNearby(NEARBY_SERVICE_TYPE, nullptr, 0);
    if (!browse)
        return {};
    std::vector<SHNEARBYCOMPUTER> found(NEARBY_LOOKED_AT);
    std::wstring address;
    for (;;) {
        DWORD state = NEARBY_STARTING;
        int count = SHGetNearbyComputers(browse, found.data(), NEARBY_LOOKED_AT, &state);
        for (int i = 0; i < count && i < NEARBY_LOOKED_AT; ++i)
            if (!(found[i].dwFlags & NEARBYF_THIS_COMPUTER) && name == found[i].szName)
                address = found[i].szAddress;
        if (!address.empty() || state == NEARBY_SEARCHED || state == NEARBY_NO_SERVICE || count < 0)
            break;
        Sleep(LOOK_AGAIN_MS);
    }
    SHEndBrowseNearby(browse);
    return address;
}

} // namespace

ULONG AddressOfDotted(const std::wstring& dotted) {
    char narrow[16] = {};
    if (dotted.size() >= sizeof narrow)
        return INADDR_NONE;
    for (size_t i = 0; i < dotted.size(); ++i)
        narrow[i] = dotted[i] < 0x80 ? (char)dotted[i] : '?';
    return inet_addr(narrow);
}

std::wstring LookUpRecipient(const std::wstring& host) {
    char narrow[1024];
    if (WideCharToMultiByte(CP_ACP, 0, host.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr) <=
        0)
        return {};
    ULONG dotted = inet_addr(narrow);
    if (dotted != INADDR_NONE)
        return host;
    WSADATA data;
    if (WSAStartup(0x0202, &data) == 0) {
        hostent* found = gethostbyname(narrow);
        ULONG address = 0;
        const bool known =
            found && found->h_length == 4 && found->h_addr_list && found->h_addr_list[0];
        if (known)
            std::memcpy(&address, found->h_addr_list[0], 4);
        WSACleanup();
        if (known)
            return Dotted(address);
    }
    return NearbyAddressOf(host);
}
