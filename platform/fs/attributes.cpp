// SPDX-License-Identifier: MIT
// GetFileAttributesW over stat(2).
#include "platform/fs/attributes.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/fs/host_path.h"

// Turns the device path into a host path, then maps one stat result to a single attribute value or
// a last-error code.
DWORD GetFileAttributesW(LPCWSTR path) {
    std::string host;
    struct stat st;
    if (!HostPathOf(path, host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (stat(host.c_str(), &st) != 0) {
        // Any other errno, such as EACCES or ENOTDIR, becomes ERROR_PATH_NOT_FOUND; a dangling
        // link gives ENOENT.
        SetLastError(errno == ENAMETOOLONG ? ERROR_FILENAME_EXCED_RANGE
                     : errno == ENOENT     ? ERROR_FILE_NOT_FOUND
                                           : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A link to a directory returns here too, as st holds its target's mode.
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}
