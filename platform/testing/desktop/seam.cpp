// SPDX-License-Identifier: MIT
// The desktop service's seam for tests (sys_desktop.h): stand-ins for the
// file manager and for opening a file, and the batches of notifications counted. Otherwise the
// host's own calls.
#include "platform/testing/desktop/desktop_testing.h"

#include <atomic>
#include <mutex>

#include "platform/desktop/sys_desktop.h"

namespace {

std::mutex s_lock;
desktoptest::FolderOpener s_opener;
desktoptest::FileOpener s_fileOpener;
std::atomic<int> s_batchesDone{0};

} // namespace

namespace sysdesktop {

void OpenFolder(const QString& directory, const QStringList& files) {
    desktoptest::FolderOpener opener;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        opener = s_opener;
    }
    if (!opener) {
        host::OpenFolder(directory, files);
        return;
    }
    std::vector<std::string> names;
    for (const QString& f : files)
        names.push_back(f.toStdString());
    opener(directory.toStdString(), names);
}

void OpenFile(const QString& file) {
    desktoptest::FileOpener opener;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        opener = s_fileOpener;
    }
    if (opener)
        opener(file.toStdString());
    else
        host::OpenFile(file);
}

void BatchDone() {
    ++s_batchesDone;
    host::BatchDone();
}

} // namespace sysdesktop

namespace desktoptest {

void SetFolderOpener(FolderOpener opener) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_opener = std::move(opener);
}

void SetFileOpener(FileOpener opener) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_fileOpener = std::move(opener);
}

int BatchesDone() {
    return s_batchesDone.load();
}

} // namespace desktoptest
