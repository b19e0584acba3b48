// SPDX-License-Identifier: MIT
// Test switches and views of the desktop service (platform/testing/desktop/).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace desktoptest {

// Replaces what "Open folder" does: called on the desktop service's thread
// with the directory and the whole files to select (host paths, UTF-8). An
// empty function brings the file manager back.
using FolderOpener =
    std::function<void(const std::string& directory, const std::vector<std::string>& files)>;
void SetFolderOpener(FolderOpener opener);

// Replaces what "Open" does: called on the desktop service's thread with the
// received file (host path, UTF-8). An empty function brings the desktop's
// default application back.
using FileOpener = std::function<void(const std::string& file)>;
void SetFileOpener(FileOpener opener);

// Batches of ended receives the service has finished with: told, or given up
// because there was no bus or no notification server.
int BatchesDone();

} // namespace desktoptest
