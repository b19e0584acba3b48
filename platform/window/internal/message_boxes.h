// SPDX-License-Identifier: MIT
// The message boxes open right now, for the test hooks and the end of the
// program.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/window/windows.h"

class QMessageBox;

struct OpenMessageBox {
    int id;
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
    QPointer<QMessageBox> box;
};

std::vector<OpenMessageBox> OpenMessageBoxList();

// UI thread, when the program is asked to end: every open box is closed as
// its escape button would (its caller goes on at once), and every later one
// answers so without being shown.
void EndMessageBoxesForExit();
