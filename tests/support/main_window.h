// Small helpers shared by the window tests.
#pragma once

#include <string>

#include "app/main_window.h"
#include "res/resource.h"
#include "tests/support/test_support.h"

// The main window once it has finished its set-up (title "Zaprel") and its
// server has written its last start-up text.
HWND WaitForMainWindow();
// Text of a main-window control, read the normal way.
std::wstring MainText(int id);
bool MainEnabled(int id);
int ProgressPos();

// The four elements of the busy state, as the user sees them.
struct SendStopState {
    int sendItem, stopItem; // MF_ENABLED / MF_GRAYED
    bool sendButton, stopButton;
    bool operator==(const SendStopState&) const = default;
};
SendStopState ReadSendStop();
extern const SendStopState kIdle;
extern const SendStopState kBusy;
std::ostream& operator<<(std::ostream& out, const SendStopState& s);

// True when nothing listens on TCP port 2904 (all addresses) in this process's namespace.
bool Port2904Free();
