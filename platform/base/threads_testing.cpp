// The thread-start failure point of CreateThread and its test switch.
#include <atomic>

#include "platform/base/base_testing.h"

namespace {
std::atomic<int> s_failures{0};
} // namespace

void FailNextThreadStarts(int count) {
    s_failures = count;
}

// Called by CreateThread: true when this start is one to fail.
bool ThreadStartShouldFail() {
    int left = s_failures.load();
    while (left > 0)
        if (s_failures.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}
