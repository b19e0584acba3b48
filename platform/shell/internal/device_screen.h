// SPDX-License-Identifier: MIT
// The device screen: one top-level window standing for the handheld's screen.
// From top to bottom: the title bar, the dialog area, the input panel (when
// raised) and the soft-key bar. Modal dialogs stack in the dialog area; the
// last one is active and owns the title, the done button and the soft keys.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/instance/launch_tokens.h"
#include "platform/window/windows.h"

class DialogWindow;
class InputPanel;
class QLabel;
class QAbstractButton;
class QKeyEvent;

// What the screen asks of the active dialog's soft-key bar (menubar.h), which
// is built on the screen: messages to the bar's window, in a range the
// program's own messages never use.
// The Back key (Escape) was pressed: the bar does what its dialog asked of
// the key (SHCMBM_OVERRIDEKEY) and answers TRUE; without a bar the dialog
// gets IDCANCEL.
constexpr UINT kBarBackKeyMessage = 0x8101;
// F1 (wParam TRUE) or F2 (FALSE) was pressed: the bar presses its leftmost
// or rightmost key as the keyboard does.
constexpr UINT kBarEdgeKeyMessage = 0x8102;

class DeviceScreen : public QWidget {
  public:
    // The screen, created on first use (UI thread).
    static DeviceScreen* Instance();
    // The screen if it exists, else null.
    static DeviceScreen* Existing();

    QWidget* dialogArea() const { return area_; }
    // The dialog area's rectangle with the layout brought up to date.
    QRect dialogAreaRect();
    // Where soft-key bars put their widgets.
    QWidget* barSlot() const { return barSlot_; }

    void pushDialog(DialogWindow* dialog);
    void removeDialog(DialogWindow* dialog);
    DialogWindow* activeDialog() const;
    const std::vector<DialogWindow*>& dialogs() const { return stack_; }

    // Title, done button, soft keys and activation follow the active dialog.
    void refresh();

    void setInputPanelRaised(bool raised);
    bool inputPanelRaised() const;
    InputPanel* inputPanel() const { return panel_; }

    // Shows the screen in front and activates it. With the tokens of the
    // launch another copy handed over, a Wayland compositor lets it take the
    // focus (the activation token), and on X11 the window manager does (the
    // startup ID's time) and the launcher's feedback ends.
    void bringToFront(const LaunchTokens& launch = LaunchTokens());

    QAbstractButton* doneButton() const { return done_; }
    QString titleText() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DeviceScreen();
    void layoutFullScreenDialogs();
    void updateActivation();
    bool handleDialogKey(QKeyEvent* key);

    QWidget* titleBar_;
    QLabel* title_;
    QAbstractButton* done_;
    QWidget* area_;
    InputPanel* panel_;
    QWidget* barSlot_;
    std::vector<DialogWindow*> stack_;
    HWND__* activeHandle_ = nullptr;
};
