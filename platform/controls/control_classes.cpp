// SPDX-License-Identifier: MIT
// The common control classes, registered with the window core's registry
// before main, so that dialog templates and CreateWindowExW find them by name.
#include "platform/controls/internal/control_classes.h"
#include "platform/controls/controls.h"

// The build links this file into every program that links the controls by
// asking for this name (CMakeLists.txt), since nothing else names it.
extern "C" const bool zaprel_control_classes = [] {
    RegisterControlClass(WC_EDITW, CreateEditControl);
    RegisterControlClass(WC_BUTTONW, CreateButtonControl);
    RegisterControlClass(WC_STATICW, CreateStaticControl);
    RegisterControlClass(PROGRESS_CLASSW, CreateProgressControl);
    RegisterControlClass(WC_LISTBOXW, CreateListBoxControl);
    RegisterControlClass(WC_TREEVIEWW, CreateTreeViewControl);
    return true;
}();
