// SPDX-License-Identifier: MIT
#include "platform/base/exit_signal_pipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

int s_writeEnd = -1;

void NoteSignal(int number) {
    // Only async-signal-safe calls, and errno as the interrupted code left
    // it. The write end never blocks: a full pipe already holds a byte that
    // wakes the reader.
    const int interrupted = errno;
    std::signal(number, SIG_DFL);
    char byte = (char)number;
    ssize_t ignored = write(s_writeEnd, &byte, 1);
    (void)ignored;
    errno = interrupted;
}

} // namespace

int CatchExitSignalsIntoPipe(bool nonBlockingRead) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    // Setting a flag on a pipe just made fails only for a bad descriptor.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    if (nonBlockingRead)
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
    s_writeEnd = ends[1];
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // It fails only for a signal that cannot be caught, which these are not.
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
    return ends[0];
}
