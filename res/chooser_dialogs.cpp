// The templates of the two choosers: the file chooser with its one list box,
// and the directory chooser, which makes its tree view itself.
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
    kChooserStyle, 0, 0, 0, 161, 214, L"Dialog", 8, L"MS Shell Dlg", 1, kFileChooserItems};

const DLGTEMPLATEW kDirChooser = {kChooserStyle,   0, 0,      0, 156, 177, L"SelectDir", 8,
                                  L"MS Shell Dlg", 0, nullptr};

const bool g_registered =
    RegisterResource(RT_DIALOG, IDD_FILE_CHOOSER, &kFileChooser, sizeof kFileChooser) &&
    RegisterResource(RT_DIALOG, IDD_DIR_CHOOSER, &kDirChooser, sizeof kDirChooser);

} // namespace
