// SPDX-License-Identifier: MIT
// What an HFONT names: a Qt font. font.cpp creates and reads these
// (CreateFontIndirectW, GetObjectW, DeleteObject); WM_SETFONT applies one to
// a window's widget and WM_GETFONT returns the one in force. Each dialog owns
// the object of its dialog font for its whole life.
#pragma once

#include <QFont>

#include "platform/window/windows.h"

struct FontObject {
    QFont font;
};

inline HFONT HandleOfFont(FontObject* font) {
    return reinterpret_cast<HFONT>(font);
}
inline FontObject* FontOfHandle(HFONT font) {
    return reinterpret_cast<FontObject*>(font);
}
