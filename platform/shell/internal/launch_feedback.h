// SPDX-License-Identifier: MIT
// The launch feedback of an X11 desktop (the startup notification protocol):
// from the moment a launcher starts a program it shows a busy cursor or a
// spinner, until a window of that launch ends it by its startup ID, or its
// own timeout runs out. The window system ends the launch of this process's
// own first window as it shows; these end the launch a second copy hands
// over to the copy that runs, and the launch of a copy that ends without a
// window. Where the X11 platform is not in use they do nothing.
#pragma once

#include <QByteArray>

class QWidget;

// Asks the window manager to bring `window` (a top-level window) to the front
// for the launch `startupId`, with the time of the user's action from the
// ID's "_TIME" part, which focus-stealing prevention compares with the time
// of the last action in the window that has the focus; then ends the launch.
void ActivateForLaunch(QWidget* window, const QByteArray& startupId);

// Just before the process ends: ends the launch it was started for when no
// window of its own showed (windowShown: the device screen was made) and no
// other copy took the launch over.
void EndLaunchLeftOpen(bool windowShown);
