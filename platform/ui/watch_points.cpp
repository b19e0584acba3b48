// The watch and failure points of the window system, off by default.
#include "platform/ui/internal/watch_points.h"

#include "platform/ui/internal/window_object.h"

namespace watchpoints {
UiChangeObserver g_uiChangeObserver = nullptr;
std::atomic<bool> g_failMenuBar{false};
std::atomic<bool> g_failInitDialog{false};
} // namespace watchpoints

void ReportUiChange(HWND window, int id, char kind, const std::wstring& text, int value) {
    if (watchpoints::g_uiChangeObserver)
        watchpoints::g_uiChangeObserver(window, id, kind, text, value);
}
