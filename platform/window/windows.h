// SPDX-License-Identifier: MIT
// Windows, dialogs, messages and message boxes of the device's window system.
// Every operation here may be called from any thread: off the UI thread it is
// carried out on the UI thread while the caller waits.
#pragma once

#include "platform/base/base.h"

// Drawing objects (gdi.h makes them); a window holds the font it was given.
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HFONT;

typedef BOOL (*DLGPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Messages ----
#define WM_NULL 0x0000
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_SETTINGCHANGE 0x001A
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_KEYDOWN 0x0100
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_DROPFILES 0x0233
#define WM_HOTKEY 0x0312
#define WM_USER 0x0400

// What WM_NOTIFY carries (a control's notification to its parent).
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

#define WA_INACTIVE 0
#define WA_ACTIVE 1

#define IDOK 1
#define IDCANCEL 2

#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B

// ---- Window styles ----
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x00000040L
#define DS_FIXEDSYS 0x00000008L

// ---- Windows ----
#define WC_DIALOGW L"Dialog"
HWND GetDlgItem(HWND dialog, int id);
int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount);
int GetWindowTextLengthW(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EnableWindow(HWND window, BOOL enable);
HWND SetFocus(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

// A rectangle in a window's client pixels; right and bottom lie just outside.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
BOOL DestroyWindow(HWND window);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param);

// WM_COPYDATA carries a block of bytes to a window, also to a window of
// another copy of the program found with FindWindowW; the block is valid
// while the message is handled.
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// Hides a window or shows it again; nonzero when it was shown before.
BOOL ShowWindow(HWND window, int command);

// Finds a top-level window by class and title, also one of another copy of
// the program run by the same user. Null if there is none.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL SetForegroundWindow(HWND window);

// ---- Dialogs ----
// Dialog templates (positions and sizes in dialog units).
#define IDC_STATIC_ID 0xFFFF
struct DLGITEMTEMPLATEW {
    LPCWSTR className; // WC_EDITW, WC_BUTTONW, WC_STATICW, PROGRESS_CLASSW, WC_LISTBOXW
    LPCWSTR text;
    WORD id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};
struct DLGTEMPLATEW {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    LPCWSTR caption;
    WORD pointSize;
    LPCWSTR typeface;
    WORD itemCount;
    const DLGITEMTEMPLATEW* items;
};
typedef const DLGTEMPLATEW* LPCDLGTEMPLATEW;

// Builds the dialog from the template, sends WM_INITDIALOG, runs a nested
// event loop until EndDialog and returns the code; -1 when it cannot start.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

// ---- Message boxes ----
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ICONERROR 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONINFORMATION 0x00000040L
#define MB_TOPMOST 0x00040000L

// Blocks only its caller: from a worker thread the box opens without a
// nested loop that would hold anyone else. With an owner the box holds the
// screen until it is answered; without one (from a worker) it stands over
// the screen and leaves it working.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The layer's own: closes the open message boxes of owner that show text,
// as Escape would, so that their MessageBoxW calls return (a box about a
// state that has passed). FALSE when none was open.
BOOL CloseMessageBoxW(HWND owner, LPCWSTR text);

// ---- Question boxes ----
// A box that asks the user something with two answers in the caller's own
// words. It opens without waiting; the caller waits for the answer as long
// as it chooses, and the answer may come from elsewhere too (a notification
// of the desktop's that asks the same). Its answers, IDYES and IDNO, and
// MB_TIMEDOUT are in base.h.

typedef struct HQUESTIONBOX__* HQUESTIONBOX;

struct QUESTIONBOXW {
    DWORD cbSize;       // sizeof(QUESTIONBOXW)
    HWND hwndOwner;     // the window it asks for
    LPCWSTR pszText;    // the question
    LPCWSTR pszCaption; // its title
    LPCWSTR pszYes;     // the left button, IDYES: the default, and F1
    LPCWSTR pszNo;      // the right button, IDNO: also Escape, the close button, and F2
};

// Opens the box over the device screen and returns at once; null for a
// malformed request or without a window system.
HQUESTIONBOX OpenQuestionBoxW(const QUESTIONBOXW* question);
// Waits up to `milliseconds` for the answer: IDYES or IDNO, or MB_TIMEDOUT
// with the box still open; 0 for an unknown box.
int WaitQuestionBox(HQUESTIONBOX box, DWORD milliseconds);
// Answers as the button would (IDYES or IDNO), from any thread, and closes
// the box; FALSE when it was answered already or is unknown.
BOOL AnswerQuestionBox(HQUESTIONBOX box, int answer);
// Closes the box if it is still open and forgets it; a later call with the
// handle fails harmlessly (handles are never reused).
BOOL CloseQuestionBox(HQUESTIONBOX box);

// ---- Menus ----
#define MF_BYCOMMAND 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L

#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L

// Returns the previous state (MF_ENABLED or MF_GRAYED), -1 if the item is missing.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Makes the items from command `first` to command `last` (by their places in
// one popup) a group of radio items: `check` shows the mark, the others none.
// FALSE when the three are not in one popup in that order.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
