// SPDX-License-Identifier: MIT
// The templates of the three choosers: the file chooser with its one list box,
// the directory chooser, which makes its tree view itself, and the
// nearby-computers chooser: its list, and the note that stands in the list's
// place while the list is empty.
#include "platform/controls/controls.h"
#include "platform/gdi/resources.h"
#include "res/resource.h"

namespace {

const DWORD kChooserStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;

const DLGITEMTEMPLATEW kFileChooserItems[] = {
    {WC_LISTBOXW, L"", IDC_FILE_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT |
         LBS_NOINTEGRALHEIGHT,
     0, 7, 7, 147, 200},
};

const DLGTEMPLATEW kFileChooser = {
    kChooserStyle, 0, 0, 0, 161, 214, L"Choose file", 8, L"MS Shell Dlg", 1, kFileChooserItems};

const DLGTEMPLATEW kDirChooser = {kChooserStyle,   0, 0,      0, 156, 177, L"Choose directory", 8,
                                  L"MS Shell Dlg", 0, nullptr};

const DLGITEMTEMPLATEW kNearbyChooserItems[] = {
    {WC_LISTBOXW, L"", IDC_NEARBY_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT |
         LBS_NOINTEGRALHEIGHT,
     0, 7, 7, 147, 200},
    {WC_STATICW, L"", IDC_NEARBY_NOTE, WS_CHILD | SS_LEFT, 0, 10, 10, 141, 194},
};

const DLGTEMPLATEW kNearbyChooser = {
    kChooserStyle,      0, 0, 0, 161, 214, L"Nearby computers", 8, L"MS Shell Dlg", 2,
    kNearbyChooserItems};

const bool g_registered =
    RegisterResource(RT_DIALOG, IDD_FILE_CHOOSER, &kFileChooser, sizeof kFileChooser) &&
    RegisterResource(RT_DIALOG, IDD_DIR_CHOOSER, &kDirChooser, sizeof kDirChooser) &&
    RegisterResource(RT_DIALOG, IDD_NEARBY_CHOOSER, &kNearbyChooser, sizeof kNearbyChooser);

} // namespace
