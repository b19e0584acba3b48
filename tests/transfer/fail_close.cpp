// SPDX-License-Identifier: MIT
// The fclose wrapper behind fail_close.h.
#include "tests/transfer/fail_close.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <stdio_ext.h>

// Makes one chosen fclose fail on demand. A test arms the flag, the next close of a writable
// stream uses it up, and the test can then ask whether that happened.
extern "C" int __real_fclose(FILE* stream);

namespace {
std::atomic<bool> s_armed{false};
std::atomic<bool> s_used{false};
} // namespace

void FailNextWrittenFileClose() {
    s_used = false;
    s_armed = true;
}

bool WrittenFileCloseFailed() {
    return s_used.load();
}

extern "C" int __wrap_fclose(FILE* stream) {
    // Asked before the real close, because the stream may not be touched afterwards.
    bool writable = stream && __fwritable(stream);
    int result = __real_fclose(stream);
    bool armed = true;
    // The exchange clears the flag in one step, so of two closes at the same time just one fails.
    // A stream opened for reading leaves it armed.
    if (writable && s_armed.compare_exchange_strong(armed, false)) {
        s_used = true;
        errno = EIO;
        return EOF;
    }
    return result;
}
