// SPDX-License-Identifier: MIT
// The message boxes open right now, for the test hooks and the end of the
// program, and the making of one for the other kinds of box.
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

// UI thread: a message box as MessageBoxW makes it, counted among the open
// ones under *id until ForgetMessageBox; the caller shows it and frees it.
QMessageBox* MakeMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int* id);
void ForgetMessageBox(int id);
// UI thread, when the program is asked to end: every open box is closed as
// its escape button would (its caller goes on at once), and every later one
// answers so without being shown.
void EndMessageBoxesForExit();
