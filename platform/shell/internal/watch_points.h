// Where a test library makes the window system's set-up fail. Each point is
// off unless that library sets it; the program never does. (Visible changes
// are watched through SetDisplayObserver, internal/display_updates.h.)
#pragma once

#include <atomic>

namespace watchpoints {

// While true, SHCreateMenuBar / SHInitDialog fail as they would on the device.
extern std::atomic<bool> g_failMenuBar;
extern std::atomic<bool> g_failInitDialog;

} // namespace watchpoints
