// SPDX-License-Identifier: MIT
// The registry of control classes, and building a control of one.
#include <QString>
#include <QWidget>
#include <map>

#include "platform/window/internal/control_registry.h"

#include "platform/base/mutex.h"

namespace {

// Maps each class name to its factory; the lock guards the map only, not the factories while they
// run.
struct Classes {
    Mutex lock;
    std::map<QString, ControlFactory> factories GUARDED_BY(lock); // keyed by the lower-case name
};

QString KeyOf(const std::wstring& name) {
    return QString::fromStdWString(name).toLower();
}

Classes& TheClasses() {
    // Created on first use and never destroyed, so a class can register from another file's static
    // initializer, whatever the order.
    static Classes* classes = new Classes;
    return *classes;
}

} // namespace

void RegisterControlClass(const std::wstring& className, ControlFactory factory) {
    Classes& c = TheClasses();
    MutexLock guard(c.lock);
    c.factories[KeyOf(className)] = factory;
}

ControlFactory FindControlClass(const std::wstring& className) {
    Classes& c = TheClasses();
    MutexLock guard(c.lock);
    auto it = c.factories.find(KeyOf(className));
    return it == c.factories.end() ? nullptr : it->second;
}

HWND CreateControlOnUi(const ControlCreateParams& params) {
    ControlFactory factory = FindControlClass(params.className);
    if (!factory)
        return nullptr;
    WindowObject* control = factory(params);
    if (!control)
        return nullptr;
    QWidget* w = control->widget();
    if (w) {
        // The style can only take tab focus away: a widget whose policy lacks it, such as one with
        // NoFocus, gains none from WS_TABSTOP. ClickFocus still lets the mouse give focus.
        if (!(params.style & WS_TABSTOP) && (w->focusPolicy() & Qt::TabFocus))
            w->setFocusPolicy(Qt::ClickFocus);
        // Set explicitly even when hidden, so that showing the page later does not reveal the
        // control.
        w->setVisible((params.style & WS_VISIBLE) != 0);
    }
    return control->handle();
}
