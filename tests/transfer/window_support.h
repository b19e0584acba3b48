// Reading the real main window from a driver thread, for the transfer's
// window and load tests.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/testing.h"
#include "res/resource.h"
#include "tests/support/test_support.h"

// The main window once its server runs; null when either does not come.
HWND StartedMainWindow();
std::wstring MainText(int id);
int ProgressPos();
// True when Send is offered and Stop is not, in the popup and the buttons.
bool ShowsIdle();
// True when Stop is offered and Send is not.
bool ShowsBusy();

// Every text the status line shows while it is alive, in order.
class StatusWatch {
  public:
    StatusWatch();
    ~StatusWatch();
    std::vector<std::wstring> texts();
    bool saw(const std::wstring& text);

  private:
    std::mutex m_lock;
    std::vector<std::wstring> m_texts;
};
