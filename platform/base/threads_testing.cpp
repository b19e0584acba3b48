// The test switch of CreateThread's failure point.
#include "platform/base/base_testing.h"
#include "platform/base/thread_points.h"

void FailNextThreadStarts(int count) {
    threadpoints::g_failNextStarts = count;
}
