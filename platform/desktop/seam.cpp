// SPDX-License-Identifier: MIT
// The desktop service's seam as the program links it: the host's own calls
// (sys_desktop.h). The tests link platform/testing/desktop/seam.cpp instead.
#include "platform/desktop/sys_desktop.h"

namespace sysdesktop {

void OpenFolder(const QString& directory, const QStringList& files) {
    host::OpenFolder(directory, files);
}

void OpenFile(const QString& file) {
    host::OpenFile(file);
}

void BatchDone() {
    host::BatchDone();
}

} // namespace sysdesktop
