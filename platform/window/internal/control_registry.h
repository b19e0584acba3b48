// SPDX-License-Identifier: MIT
// Control classes: how a dialog template item or CreateWindowExW becomes a
// control, and how a control talks to its dialog.
//
// A control class is a factory registered under its class name
// (WC_EDITW, WC_BUTTONW, WC_LISTBOXW, WC_TREEVIEWW, ...). The factory builds a
// WindowObject subclass and its widget; the subclass answers the class's
// messages in handleMessage (LB_ADDSTRING, TVM_INSERTITEMW, ...).
//
// Writing a control:
//   class ListBoxControl : public WindowObject {
//     public:
//       explicit ListBoxControl(const ControlCreateParams& p)
//           : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
//           auto* list = new QListWidget(p.parentWidget);
//           list->setGeometry(p.geometry);
//           setWidget(list);
//           HWND self = handle();
//           QObject::connect(list, &QListWidget::itemDoubleClicked, list, [self] {
//               if (WindowObject* w = WindowOnUiThread(self))
//                   NotifyParentCommand(w, LBN_DBLCLK);
//           });
//       }
//       bool handleMessage(UINT m, WPARAM w, LPARAM l, LRESULT* r) override;
//   };
//   WindowObject* CreateListBoxControl(const ControlCreateParams& p) {
//       return new ListBoxControl(p);
//   }
//
// Callbacks capture the handle, not `this`, and look the window up: a widget
// may outlive its window by a moment (it is deleted later), and then the
// lookup finds nothing. The layer itself applies WS_VISIBLE, WS_DISABLED and
// WS_TABSTOP (focus policy) after the factory returns.
//
// The registry belongs to the window core; the classes are the controls'
// (platform/controls), built on it. Each class has its factory in a file of
// its own there (button.cpp, edit.cpp, static_text.cpp, progress.cpp,
// listbox.cpp, treeview.cpp); control_classes.cpp registers them by class
// name when the program loads.
//
// The factory runs on the UI thread. It must not send messages to the parent
// (the parent's procedure may not expect them before the control exists).
// Everything a control does runs on the UI thread: SendMessageW carries each
// message over before handleMessage sees it, so pointers in wParam/lParam
// stay valid (the caller waits).
#pragma once

#include <QFont>
#include <QRect>
#include <string>

#include "platform/window/internal/window_object.h"
#include "platform/window/windows.h"

struct ControlCreateParams {
    std::wstring className;
    std::wstring text;     // template text or window name
    WindowObject* parent;  // the dialog (never null)
    QWidget* parentWidget; // where the control's widget goes (the dialog's client area)
    int id;
    DWORD style;
    DWORD exStyle;
    QRect geometry; // pixels in the parent's client area (dialog units already converted)
    QFont font;     // the dialog's font (the widget inherits it from parentWidget already)
};

typedef WindowObject* (*ControlFactory)(const ControlCreateParams& params);

// Registers (or replaces) a class by name; names compare without regard to case.
void RegisterControlClass(const std::wstring& className, ControlFactory factory);
// The factory of a class, null when none is registered.
ControlFactory FindControlClass(const std::wstring& className);
// Builds a control of a registered class, as a template item or
// CreateWindowExW asks (UI thread); null when the class is unknown or fails.
HWND CreateControlOnUi(const ControlCreateParams& params);
