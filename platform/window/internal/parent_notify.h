// SPDX-License-Identifier: MIT
// What a control tells its dialog (UI thread): the notifications of
// control_registry.h's controls.
#pragma once

#include "platform/window/internal/window_object.h"
#include "platform/window/windows.h"

// Sends WM_COMMAND (MAKEWPARAM(id, code), control handle) to the control's parent,
// as EN_SETFOCUS, EN_KILLFOCUS, BN_CLICKED and LBN_DBLCLK arrive. Returns the result.
LRESULT NotifyParentCommand(WindowObject* control, WORD code);
// Fills header->hwndFrom and ->idFrom and sends WM_NOTIFY (id, header) to the parent.
LRESULT NotifyParent(WindowObject* control, NMHDR* header);
