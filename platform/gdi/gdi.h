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

// ---- Measuring text ----
struct HDC__;
typedef HDC__* HDC;
struct SIZE {
    LONG cx;
    LONG cy;
};
// A device context that measures text in the window's font (the one
// WM_SETFONT gave it, else its dialog's), for as long as ReleaseDC leaves it;
// null for a window that does not exist.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Makes a font (an HFONT) the one the context measures in; returns the one
// before, null when object is no font.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The width and height in pixels of the first length characters of text, set
// on one line in the context's font.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);

#define IDC_ARROW ((LPCWSTR)(ULONG_PTR)32512)
#define IDC_WAIT ((LPCWSTR)(ULONG_PTR)32514)
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Shows the cursor over the device screen; null removes the override.
HCURSOR SetCursor(HCURSOR cursor);
