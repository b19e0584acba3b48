#include "transfer/verdict.h"

#include "shared/status.h"

bool ShowVerdict(bool whole, LPCWSTR success, LPCWSTR failure) {
    if (g_bCanceled)
        return false;
    if (whole) {
        SetProgressPos(100);
        SetStatusText(success);
    } else {
        SetStatusText(failure);
    }
    return true;
}
