// SPDX-License-Identifier: MIT
// The program's resources: data registered with the layer by number and type,
// found again with FindResourceW / LoadResource.
#pragma once

#include "platform/base/base.h"

#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

// The shell reads soft-key bars from resources of this type (RCDATA rows).
#define RT_SHMENUBAR RT_RCDATA

struct HRSRC__;
typedef HRSRC__* HRSRC;
typedef const void* HGLOBAL;

// Registers one resource. Resource files call it from a static initializer.
// Returns true so that it can initialise a static flag. The data stays where
// it is (it must live as long as the process). Data by type: RT_DIALOG a
// DLGTEMPLATEW, RT_MENU a MENUTEMPLATEW, RT_SHMENUBAR the rows of 16-bit words,
// RT_STRING the text as WCHARs with its terminator (size in bytes), RT_BITMAP
// a BITMAPRESOURCE, RT_GROUP_ICON an ICONRESOURCE.
bool RegisterResource(LPCWSTR type, WORD id, const void* data, DWORD size);

HRSRC FindResourceW(HINSTANCE instance, LPCWSTR name, LPCWSTR type);
// Yields the resource's bytes directly (no LockResource step is needed).
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
// Copies string resource `id` into the buffer; returns its length, 0 if absent.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

// ---- Menus (RT_MENU) ----
#define MF_POPUP 0x00000010L
// An item with no text, no command and no popup is a separator.
struct MENUITEMTEMPLATEW {
    LPCWSTR text;
    WORD id;                        // command id; unused for a popup
    const MENUITEMTEMPLATEW* popup; // sub-items of a popup, null for a command
    WORD popupCount;
};
struct MENUTEMPLATEW {
    WORD itemCount;
    const MENUITEMTEMPLATEW* items;
};

// ---- Bitmaps (RT_BITMAP): palette-indexed, 8 bits per pixel ----
struct BITMAPRESOURCE {
    int width;
    int height;
    int bitsPerPixel;        // 8
    const COLORREF* palette; // 0x00BBGGRR
    int paletteSize;
    const BYTE* pixels; // rows top to bottom, one byte per pixel
};

// ---- Icons (RT_GROUP_ICON): 32 bits per pixel, 0xAARRGGBB ----
struct ICONRESOURCE {
    int width;
    int height;
    const DWORD* pixels; // rows top to bottom
};
