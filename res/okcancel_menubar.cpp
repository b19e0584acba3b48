// SPDX-License-Identifier: MIT
// The choosers' soft keys: Cancel on the left, Ok on the right.
#include "platform/gdi/resources.h"
#include "platform/shell/shell.h"
#include "res/resource.h"

namespace {

// Menu, button count, then per button: image, command, state, style, label
// string, 0, sub-menu. No menu drops down from these keys.
// clang-format off
const short kOkCancelMenuBar[] = {
    IDR_OKCANCEL_MENUBAR, 2,
    I_IMAGENONE, IDM_CANCEL, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, IDS_CANCEL, 0, NOMENU,
    I_IMAGENONE, IDM_OK,     TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, IDS_OK,     0, NOMENU,
};
// clang-format on

const WCHAR kCancel[] = L"Cancel";
const WCHAR kOk[] = L"Ok";

const bool g_registered = RegisterResource(RT_SHMENUBAR, IDR_OKCANCEL_MENUBAR, kOkCancelMenuBar,
                                           sizeof kOkCancelMenuBar) &&
                          RegisterResource(RT_STRING, IDS_CANCEL, kCancel, sizeof kCancel) &&
                          RegisterResource(RT_STRING, IDS_OK, kOk, sizeof kOk);

} // namespace
