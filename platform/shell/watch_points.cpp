// The failure points of the window system, off by default.
#include "platform/shell/internal/watch_points.h"

namespace watchpoints {
std::atomic<bool> g_failMenuBar{false};
std::atomic<bool> g_failInitDialog{false};
} // namespace watchpoints
