// SPDX-License-Identifier: MIT
// The standard handles and whether they are terminals.
#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console/console.h"

namespace {

// What the handles point at: the descriptor of each standard stream.
int s_streams[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

// Compares addresses only and never reads through the handle, so null, INVALID_HANDLE_VALUE or a
// foreign handle simply gives -1.
int DescriptorOf(HANDLE console) {
    for (int& stream : s_streams)
        if (console == &stream)
            return stream;
    return -1;
}

} // namespace

HANDLE GetStdHandle(DWORD stdHandle) {
    switch (stdHandle) {
    case STD_INPUT_HANDLE:
        return &s_streams[0];
    case STD_OUTPUT_HANDLE:
        return &s_streams[1];
    case STD_ERROR_HANDLE:
        return &s_streams[2];
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
}

BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
    const int fd = DescriptorOf(console);
    if (fd < 0 || !isatty(fd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A null mode is allowed: the caller then learns only whether the handle is a terminal.
    if (mode)
        *mode = ENABLE_PROCESSED_OUTPUT;
    return TRUE;
}

BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) {
    const int fd = DescriptorOf(console);
    winsize size = {};
    // Zero columns count as failure but zero rows do not; on failure *info is left as it was.
    if (!info || fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *info = {};
    // ws_col is an unsigned 16-bit number: uncapped, 40000 columns would turn into -25536 in a
    // SHORT.
    const SHORT columns = size.ws_col > 0x7fff ? 0x7fff : (SHORT)size.ws_col;
    const SHORT rows = size.ws_row > 0x7fff ? 0x7fff : (SHORT)size.ws_row;
    info->dwSize = {columns, rows};
    // Right and Bottom are inclusive: 80 by 24 gives 79 and 23. Zero rows give Bottom 0, not -1.
    info->srWindow = {0, 0, (SHORT)(columns - 1), (SHORT)(rows > 0 ? rows - 1 : 0)};
    info->dwMaximumWindowSize = info->dwSize;
    return TRUE;
}
