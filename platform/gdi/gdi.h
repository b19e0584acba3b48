// SPDX-License-Identifier: MIT
// Fonts and cursors.
#pragma once

#include "platform/window/windows.h"

struct HCURSOR__;
typedef HCURSOR__* HCURSOR;

#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL DeleteObject(HGDIOBJ object);

#define IDC_ARROW ((LPCWSTR)(ULONG_PTR)32512)
#define IDC_WAIT ((LPCWSTR)(ULONG_PTR)32514)
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Shows the cursor over the device screen; null removes the override.
HCURSOR SetCursor(HCURSOR cursor);
