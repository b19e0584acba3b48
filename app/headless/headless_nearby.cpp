// SPDX-License-Identifier: MIT
// zaprel nearby: the nearby computers, as the chooser lists them, for
// scripts: one "name address" a line, after a look of a few seconds.
#include <algorithm>
#include <vector>

#include "app/headless/headless.h"
#include "app/headless/terminal_face.h"
#include "app/headless/terminal_lines.h"
#include "platform/nearby/nearby.h"
#include "shared/nearby_service.h"

namespace {

// More computers than a network of people is likely to show at once.
constexpr int NEARBY_LOOKED_AT = 256;
// How often the look sees whether it may end.
constexpr DWORD LOOK_AGAIN_MS = 50;

struct Computer {
    std::wstring name, address;
};

} // namespace

int ListNearbyComputers(const ConsoleCommand& command) {
    HNEARBY browse = SHBrowseNearby(NEARBY_SERVICE_TYPE, nullptr, 0);
    if (!browse) {
        WriteErrorLine(L"zaprel: cannot look for nearby computers");
        return 1;
    }
    // Until the time given, else until the look has had its answers; a
    // missing daemon ends it at once.
    std::vector<SHNEARBYCOMPUTER> found(NEARBY_LOOKED_AT);
    const DWORD start = GetTickCount();
    DWORD state = NEARBY_STARTING;
    int count = 0;
    for (;;) {
        count = SHGetNearbyComputers(browse, found.data(), NEARBY_LOOKED_AT, &state);
        const DWORD spent = GetTickCount() - start;
        if (state == NEARBY_NO_SERVICE || count < 0)
            break;
        if (command.waitGiven ? spent >= command.waitMs : state == NEARBY_SEARCHED)
            break;
        Sleep(LOOK_AGAIN_MS);
    }
    SHEndBrowseNearby(browse);
    if (state == NEARBY_NO_SERVICE || count < 0) {
        WriteErrorLine(L"zaprel: nearby computers cannot be found: the Avahi service is not "
                       L"running");
        return 1;
    }
    std::vector<Computer> computers;
    for (int i = 0; i < count && i < NEARBY_LOOKED_AT; ++i)
        if (!(found[i].dwFlags & NEARBYF_THIS_COMPUTER))
            computers.push_back({ShownName(found[i].szName), found[i].szAddress});
    std::sort(computers.begin(), computers.end(), [](const Computer& a, const Computer& b) {
        return a.name != b.name ? a.name < b.name : a.address < b.address;
    });
    for (const Computer& c : computers)
        WriteOutputLine(c.name + L" " + c.address);
    return 0;
}
