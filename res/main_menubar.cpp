// SPDX-License-Identifier: MIT
// The main dialog's soft keys (SHMENUBAR 102), the menu they drop down
// (MENU 102) and their labels (strings 105 and 106).
#include "platform/ui.h"
#include "res/resource.h"

namespace {

// The rows exactly as the shell reads them: the menu, the key count, then per
// key: image, command, state, style, label string, 0, sub-menu.
// clang-format off
const short kMainMenuBar[] = {
    IDR_MAIN_MENUBAR, 2,
    I_IMAGENONE, IDM_EXIT, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, IDS_EXIT, 0, NOMENU,
    I_IMAGENONE, IDM_MENU, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, IDS_MENU, 0, 1,
};
// clang-format on

const MENUITEMTEMPLATEW kCommands[] = {
    {L"Select file", IDM_SELECT_FILE, nullptr, 0},
    {L"Send file", IDM_SEND, nullptr, 0},
    {L"Stop", IDM_STOP, nullptr, 0},
    {L"Select directory", IDM_SELECT_DIR, nullptr, 0},
    {L"Nearby computers", IDM_NEARBY, nullptr, 0},
    {L"About", IDM_ABOUT, nullptr, 0},
    {nullptr, 0, nullptr, 0},
    {L"Receive from everyone", IDM_RECEIVE_EVERYONE, nullptr, 0},
    {L"Ask before receiving", IDM_RECEIVE_ASK, nullptr, 0},
    {L"Receiving off", IDM_RECEIVE_OFF, nullptr, 0},
};

const MENUITEMTEMPLATEW kMenuItems[] = {
    {L"Exit", IDM_EXIT, nullptr, 0},
    {L"Menu", 0, kCommands, sizeof(kCommands) / sizeof(kCommands[0])},
};

const MENUTEMPLATEW kMenu = {sizeof(kMenuItems) / sizeof(kMenuItems[0]), kMenuItems};

const WCHAR kExit[] = L"Exit";
const WCHAR kMenuLabel[] = L"Menu";

const bool kRegistered =
    RegisterResource(RT_SHMENUBAR, IDR_MAIN_MENUBAR, kMainMenuBar, sizeof(kMainMenuBar)) &&
    RegisterResource(RT_MENU, IDR_MAIN_MENUBAR, &kMenu, sizeof(kMenu)) &&
    RegisterResource(RT_STRING, IDS_EXIT, kExit, sizeof(kExit)) &&
    RegisterResource(RT_STRING, IDS_MENU, kMenuLabel, sizeof(kMenuLabel));

} // namespace
