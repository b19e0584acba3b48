// SPDX-License-Identifier: MIT
// Shell services of the handheld: soft-key menu bars, full-screen dialogs,
// the Back-key override and the input panel.
#pragma once

#include "platform/window/windows.h"

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};
#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004

// cbSize: sizeof(SHMENUBARINFO) or 36, the structure's size on the device.
// Builds the soft keys from the SHMENUBAR resource nToolBarId; the bar's
// window goes to hwndMB. FALSE when the dialog or the resource is missing.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
HWND SHFindMenuBar(HWND window);

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008

BOOL SHInitDialog(SHINITDLGINFO* info);

// Soft-key bar messages.
#define TB_GETBUTTONINFOW (WM_USER + 63)
#define TBIF_LPARAM 0x00000010
#define TBIF_COMMAND 0x00000020
#define TBIF_TEXT 0x00000002
// cbSize: sizeof(TBBUTTONINFOW) or 32, the device's size.
struct TBBUTTONINFOW {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    LPARAM lParam; // for a drop-down key: its popup menu (HMENU)
    LPWSTR pszText;
    int cchText;
};

// Takes a key over: afterwards the key only sends WM_HOTKEY to the dialog.
#define SHCMBM_OVERRIDEKEY (WM_USER + 403)
#define VK_TBACK VK_ESCAPE
#define SHMBOF_NODEFAULT 0x00000001
#define SHMBOF_NOTIFY 0x00000002

// Input panel.
enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
BOOL SHSipPreference(HWND window, SIPSTATE state);

// SHMENUBAR resource rows, 16-bit words as the shell reads them.
#define I_IMAGENONE (-2)
#define NOMENU (-1)
#define TBSTATE_ENABLED 0x04
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_DROPDOWN 0x08
#define TBSTYLE_AUTOSIZE 0x10
