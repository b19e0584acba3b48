// Test hooks of the desktop service.
#include "platform/desktop/desktop_testing.h"

#include "platform/desktop/desktop_points.h"

namespace desktoptest {

void SetFolderOpener(FolderOpener opener) {
    desktoppoints::SetFolderOpener(std::move(opener));
}

void SetFileOpener(FileOpener opener) {
    desktoppoints::SetFileOpener(std::move(opener));
}

int BatchesDone() {
    return desktoppoints::BatchesDone();
}

} // namespace desktoptest
