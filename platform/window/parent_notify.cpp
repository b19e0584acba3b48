// SPDX-License-Identifier: MIT
// The notifications controls send their dialog (see internal/parent_notify.h).
#include "platform/window/internal/parent_notify.h"

// The id shares wParam with the code, so only its low 16 bits travel: id 1001 with code 2 arrives
// as 0x000203E9. The dialog's answer is returned.
LRESULT NotifyParentCommand(WindowObject* control, WORD code) {
    if (!control || !control->parent())
        return 0;
    return SendMessageW(control->parent()->handle(), WM_COMMAND,
                        MAKEWPARAM((WORD)control->id(), code),
                        reinterpret_cast<LPARAM>(control->handle()));
}

LRESULT NotifyParent(WindowObject* control, NMHDR* header) {
    if (!control || !control->parent() || !header)
        return 0;
    // Both sender fields are overwritten here, whatever the caller put there; the rest passes
    // through untouched.
    header->hwndFrom = control->handle();
    header->idFrom = (UINT_PTR)control->id();
    return SendMessageW(control->parent()->handle(), WM_NOTIFY, (WPARAM)control->id(),
                        reinterpret_cast<LPARAM>(header));
}
