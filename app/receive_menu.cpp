// SPDX-License-Identifier: MIT
#include "app/receive_menu.h"

#include "platform/ui.h"
#include "res/resource.h"
#include "shared/globals.h"
#include "shared/saved_setting.h"
#include "transfer/receive_mode.h"

namespace {

WORD CommandOf(ReceiveMode mode) {
    switch (mode) {
    case ReceiveMode::Ask:
        return IDM_RECEIVE_ASK;
    case ReceiveMode::Off:
        return IDM_RECEIVE_OFF;
    case ReceiveMode::Everyone:
        break;
    }
    return IDM_RECEIVE_EVERYONE;
}

ReceiveMode ModeOf(WORD command) {
    switch (command) {
    case IDM_RECEIVE_ASK:
        return ReceiveMode::Ask;
    case IDM_RECEIVE_OFF:
        return ReceiveMode::Off;
    }
    // Any id other than the two above gives Everyone, so callers should pass only ids of the three
    // radio items.
    return ReceiveMode::Everyone;
}

void PutInForce(ReceiveMode mode) {
    // Clears the other marks within this id range, so IDM_RECEIVE_ASK must lie between the two
    // ends. InitMainDialog sets the menu handle before the settings are restored.
    CheckMenuRadioItem(g_hCommandMenu, IDM_RECEIVE_EVERYONE, IDM_RECEIVE_OFF, CommandOf(mode),
                       MF_BYCOMMAND);
    SetReceiveMode(mode);
}

} // namespace

void ChooseReceiveMode(WORD command) {
    ReceiveMode mode = ModeOf(command);
    PutInForce(mode);
    // The mode is already in force here, whatever becomes of the save.
    SaveSetting(L"Receive", ReceiveModeName(mode));
}

void RestoreReceiveMode(LPCWSTR stored) {
    // Nothing is written back: an unknown stored word gives Everyone but stays stored.
    PutInForce(ReceiveModeFromName(stored));
}
