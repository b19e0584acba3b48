// Where a test library watches the window system or makes its set-up fail.
// Every point is off (null, false) unless that library sets it; the program
// never does.
#pragma once

#include <atomic>
#include <string>

#include "platform/ui/windows.h"

namespace watchpoints {

// Called by ReportUiChange on the UI thread right after each visible change;
// null by default. Set on the UI thread only.
using UiChangeObserver = void (*)(HWND window, int id, char kind, const std::wstring& text,
                                  int value);
extern UiChangeObserver g_uiChangeObserver;

// While true, SHCreateMenuBar / SHInitDialog fail as they would on the device.
extern std::atomic<bool> g_failMenuBar;
extern std::atomic<bool> g_failInitDialog;

} // namespace watchpoints
