// SPDX-License-Identifier: MIT
// The screen that dialogs are shown on, as the window core sees it.
//
// The device screen belongs to the shell, which is built on the window core;
// so do the rendezvous that publishes dialog titles and the accessible names
// of a dialog's controls. The window core therefore never names them: it
// calls the one host that the shell registers when the program loads
// (shell/screen_host.cpp). Without a host no dialog starts.
//
// Every call but screen runs on the UI thread.
#pragma once

#include <string>

#include "platform/window/windows.h"

class DialogWindow;
class QWidget;

class DialogHost {
  public:
    // Where a new dialog's page goes; creates the screen on first use.
    virtual QWidget* pageParent() = 0;
    // A dialog that has set itself up goes on top of the stack; one that
    // ended or is destroyed comes off it (if the screen still exists).
    virtual void dialogStarted(DialogWindow* dialog) = 0;
    virtual void dialogEnded(DialogWindow* dialog) = 0;
    // The dialog's controls exist: they get their names for assistive tools.
    virtual void controlsCreated(DialogWindow* dialog) = 0;
    // The dialog's title changed: it is published for other copies of the
    // program, and the screen's title follows the active dialog.
    virtual void titleChanged(DialogWindow* dialog, const std::wstring& title) = 0;
    // The dialog is going away: other copies no longer find it.
    virtual void dialogDestroyed(HWND dialog) = 0;
    // The screen once it exists, shown or not yet, else null: message boxes
    // belong to it. Any thread may ask, as it may ask whether the screen
    // exists.
    virtual QWidget* screen() = 0;

  protected:
    ~DialogHost() = default;
};

// Registers the host; the shell does so once, before main.
void SetDialogHost(DialogHost* host);
// The registered host, or null.
DialogHost* TheDialogHost();
