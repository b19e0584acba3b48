// SPDX-License-Identifier: MIT
#include "transfer/verdict.h"

#include "shared/status.h"

bool ShowVerdict(bool whole, LPCWSTR success, LPCWSTR failure) {
    // Runs before the Stop check, so a stopped transfer has its outcome noted too.
    NoteTransferOutcome(whole);
    if (TransferStopped())
        return false;
    if (whole) {
        SetProgressPos(100);
        SetStatusText(success);
    } else {
        // The bar is not touched here and keeps its last position.
        SetStatusText(failure);
    }
    return true;
}
