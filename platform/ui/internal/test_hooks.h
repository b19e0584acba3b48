// What the test hooks of platform/ui/ui_testing.h switch inside the layer.
#pragma once

namespace TestHooks {
// The next soft-key bar / full-screen set-up fails (while the switch is on).
bool FailMenuBar();
bool FailInitDialog();
} // namespace TestHooks
