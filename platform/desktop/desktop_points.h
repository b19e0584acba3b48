// What a test library reads of the desktop service, and where it puts a
// stand-in for the file manager (none unless it sets one).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace desktoppoints {

// Called in place of the file manager with the directory and the files to
// select (host paths, UTF-8); empty by default.
using FolderOpener =
    std::function<void(const std::string& directory, const std::vector<std::string>& files)>;
void SetFolderOpener(FolderOpener opener);

// Called in place of the desktop's default application with the file to open
// (host path, UTF-8); empty by default.
using FileOpener = std::function<void(const std::string& file)>;
void SetFileOpener(FileOpener opener);

// Batches of ended receives told, or given up for want of a bus or a server.
int BatchesDone();

} // namespace desktoppoints
