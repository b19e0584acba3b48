// SPDX-License-Identifier: MIT
// The message boxes open right now, for the test hooks.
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
