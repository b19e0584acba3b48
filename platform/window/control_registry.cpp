// SPDX-License-Identifier: MIT
// The registry of control classes and the notifications controls send.
#include <QString>
#include <map>
#include <mutex>

#include "platform/window/internal/control_registry.h"

namespace {

// Maps control class names, whatever their case, to the factories that build them, and carries
// control notifications to the parent window. Registration and lookup share one locked map; a
// found factory is called by the caller, outside the lock.
struct Classes {
    std::mutex lock;
    std::map<QString, ControlFactory> factories; // keyed by the lower-case name
};

QString KeyOf(const std::wstring& name) {
    return QString::fromStdWString(name).toLower();
}

Classes& TheClasses() {
    // Never destroyed, so lookups stay valid even while static objects are torn down at exit.
    static Classes* classes = new Classes;
    return *classes;
}

} // namespace

void RegisterControlClass(const std::wstring& className, ControlFactory factory) {
    Classes& c = TheClasses();
    std::lock_guard<std::mutex> guard(c.lock);
    // Registering a name again replaces the earlier factory.
    c.factories[KeyOf(className)] = factory;
}

ControlFactory FindControlClass(const std::wstring& className) {
    Classes& c = TheClasses();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.factories.find(KeyOf(className));
    return it == c.factories.end() ? nullptr : it->second;
}

LRESULT NotifyParentCommand(WindowObject* control, WORD code) {
    if (!control || !control->parent())
        return 0;
    // The id is cut to 16 bits, so a control with id -1 reports 0xFFFF.
    return SendMessageW(control->parent()->handle(), WM_COMMAND,
                        MAKEWPARAM((WORD)control->id(), code),
                        reinterpret_cast<LPARAM>(control->handle()));
}

LRESULT NotifyParent(WindowObject* control, NMHDR* header) {
    if (!control || !control->parent() || !header)
        return 0;
    // Sender fields are filled in here; the caller sets the rest of the header.
    header->hwndFrom = control->handle();
    header->idFrom = (UINT_PTR)control->id();
    return SendMessageW(control->parent()->handle(), WM_NOTIFY, (WPARAM)control->id(),
                        reinterpret_cast<LPARAM>(header));
}
