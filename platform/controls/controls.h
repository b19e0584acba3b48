// SPDX-License-Identifier: MIT
// Common controls: edit, button, static text, progress bar, list box, tree view,
// their messages and notifications, and the image lists a tree view shows.
#pragma once

#include "platform/window/windows.h"

// ---- Class names ----
#define WC_EDITW L"Edit"
#define WC_BUTTONW L"Button"
#define WC_STATICW L"Static"
#define WC_LISTBOXW L"ListBox"
#define PROGRESS_CLASSW L"msctls_progress32"
#define WC_TREEVIEWW L"SysTreeView32"

// ---- Edit ----
#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
// wParam: the most characters the user may type; 0 lifts the limit.
#define EM_SETSEL 0x00B1
// lParam: a RECT that gets the field's formatting rectangle, where its text
// is drawn, in client pixels.
#define EM_GETRECT 0x00B2
#define EM_LIMITTEXT 0x00C5
// wParam TRUE: the user can no longer change the text, and the focus passes
// the field by (a field that has it hands it on); FALSE: editable again.
#define EM_SETREADONLY 0x00CF

// ---- Button ----
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BN_CLICKED 0

// ---- Static ----
#define SS_LEFT 0x00000000L

// ---- Progress bar ----
#define PBS_SMOOTH 0x01
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_GETPOS (WM_USER + 8)

// ---- List box ----
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
// wParam: a row; lParam: a RECT that gets where the row's text is drawn, in
// client pixels (a row not there yet: where it would stand). LB_ERR for a
// negative row.
#define LB_GETITEMRECT 0x0198
// The layer's own: lParam, the full text of row wParam, shown as its tooltip
// and given to assistive technology as its name, where the row itself shows
// a shortened text. LB_ERR for a row that is not there.
#define LB_SETITEMFULLTEXT 0x01C0
// Answers an index outside the list, and LB_GETCURSEL when nothing is selected, so test for it
// before using a result as a row.
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

// ---- Tree view ----
struct TREEITEM__;
// An opaque name: the tree view stores a running number in it and looks that number up, so it must
// not be dereferenced.
typedef TREEITEM__* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020

// The four special values sit at the very top of the address range, far from the item numbers,
// which count up from 1.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

// Each bit says which TVITEMW field the caller fills in or asks for; fields without their bit are
// left alone.
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

// For TVM_GETITEMW, pszText is the caller's buffer and cchTextMax its size in characters, the
// closing NUL included. For TVM_INSERTITEMW and TVM_SETITEMW it is the text to copy, and
// cchTextMax is not read.
struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};

struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};

#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_CARET 0x0009

#define TVSIL_NORMAL 0

// Unsigned arithmetic wraps below zero: this is 4294966896, and TVN_ITEMEXPANDEDW comes to
// 4294966841.
#define TVN_FIRST (0U - 400U)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)

struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    struct {
        LONG x;
        LONG y;
    } ptDrag;
};

// ---- Image lists ----
struct HIMAGELIST__;
typedef HIMAGELIST__* HIMAGELIST;
#define IMAGE_BITMAP 0
#define CLR_NONE 0xFFFFFFFFL
HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCWSTR bitmap, int width, int grow,
                               COLORREF mask, UINT type, UINT flags);
BOOL ImageList_Destroy(HIMAGELIST list);
