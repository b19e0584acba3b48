// SPDX-License-Identifier: MIT
// The window table: handles to objects, the shared lock, the mirrors.
#include <QApplication>
#include <QVariant>
#include <algorithm>
#include <unordered_map>

#include "platform/window/internal/window_object.h"

namespace {

const char kHandleProperty[] = "zaprelWindow";

struct Table {
    Mutex lock; // StateLock()
    std::unordered_map<uintptr_t, WindowObject*> windows GUARDED_BY(StateLock());
    uintptr_t next GUARDED_BY(StateLock()) = 1;
};

Table& TheTable() {
    static Table* table = new Table; // lives as long as the process: workers may still ask
    return *table;
}

} // namespace

class WindowTable {
  public:
    static HWND Add(WindowObject* window) REQUIRES(StateLock()) {
        Table& t = TheTable();
        uintptr_t value = 0x10000 + 4 * t.next++;
        t.windows[value] = window;
        return reinterpret_cast<HWND>(value);
    }
    static void Remove(WindowObject* window) REQUIRES(StateLock()) {
        TheTable().windows.erase(reinterpret_cast<uintptr_t>(window->handle_));
    }
};

Mutex& StateLock() {
    return TheTable().lock;
}

WindowObject* WindowFromHandle(HWND window) {
    auto& windows = TheTable().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    return it == windows.end() ? nullptr : it->second;
}

WindowObject* WindowOnUiThread(HWND window) {
    MutexLock guard(StateLock());
    return WindowFromHandle(window);
}

std::vector<HWND> AllWindows() {
    MutexLock guard(StateLock());
    std::vector<HWND> all;
    for (auto& entry : TheTable().windows)
        all.push_back(entry.second->handle());
    std::sort(all.begin(), all.end());
    return all;
}

WindowObject* WindowOfWidget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kHandleProperty);
        if (v.isValid())
            return WindowOnUiThread(reinterpret_cast<HWND>(v.value<quintptr>()));
    }
    return nullptr;
}

WindowObject::WindowObject(std::wstring className, WindowObject* parent, int id, DWORD style,
                           DWORD exStyle)
    : className_(std::move(className)), parent_(parent), id_(id), style_(style), exStyle_(exStyle),
      enabled_(!(style & WS_DISABLED)) {
    MutexLock guard(StateLock());
    handle_ = WindowTable::Add(this);
    if (parent_)
        parent_->children_.push_back(handle_);
}

void WindowObject::unlist() {
    MutexLock guard(StateLock());
    if (!listed_)
        return;
    listed_ = false;
    WindowTable::Remove(this);
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle_), siblings.end());
    }
}

WindowObject::~WindowObject() {
    unlist();
    std::vector<HWND> children;
    {
        MutexLock guard(StateLock());
        children.swap(children_);
    }
    for (HWND child : children)
        delete WindowOnUiThread(child);
    if (widget_) {
        // Callbacks of the widget look their window up by handle and now find
        // nothing. The widget may be inside one of its own signals: delete later.
        widget_->setProperty(kHandleProperty, QVariant());
        widget_->hide();
        widget_->deleteLater();
    }
}

void WindowObject::setWidget(QWidget* widget) {
    widget_ = widget;
    if (widget) {
        widget->setProperty(kHandleProperty,
                            QVariant::fromValue(reinterpret_cast<quintptr>(handle_)));
        // Workers change the mirror meanwhile: read under its lock.
        widget->setEnabled(enabledNow());
    }
}

bool WindowObject::enabledNow() const {
    MutexLock guard(StateLock());
    return enabled_;
}

void WindowObject::applyText(const std::wstring& text) {
    {
        MutexLock guard(StateLock());
        text_ = text;
    }
    paintText(text);
}

void WindowObject::paintText(const std::wstring&) {}

void WindowObject::takeFocus() {
    if (!widget_)
        return;
    widget_->setFocus(Qt::OtherFocusReason);
    // Also before the dialog shows (from WM_INITDIALOG), when the focus
    // cannot move yet: the dialog gives it there once it can.
    if (parent_)
        parent_->childTakesFocus(handle_);
}

void WindowObject::moveTo(const QRect& rect) {
    if (widget_)
        widget_->setGeometry(rect);
}

void WindowObject::destroy() {
    delete this;
}

HFONT WindowObject::dialogFontHandle() {
    return parent_ ? parent_->dialogFontHandle() : nullptr;
}

void WindowObject::paintEnabled(bool enabled) {
    QWidget* w = widget_;
    if (!w)
        return;
    if (!enabled) {
        // A disabled control hands the focus on to the next control in tab
        // order that can take it (Stop to "Send file" at the end of a
        // transfer), so a keyboard user never ends up nowhere; its dialog
        // keeps the focus when there is none.
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == w || w->isAncestorOf(focus)) && w->parentWidget()) {
            QWidget* next = parent_ ? parent_->nextTabStopAfter(handle_) : nullptr;
            (next ? next : w->parentWidget())->setFocus(Qt::OtherFocusReason);
        }
    }
    w->setEnabled(enabled);
}

void WindowObject::paint(char kind) {
    if (kind == 't') {
        std::wstring text;
        {
            MutexLock guard(StateLock());
            text = text_;
        }
        paintText(text);
    } else if (kind == 'e') {
        bool enabled;
        {
            MutexLock guard(StateLock());
            enabled = enabled_;
        }
        paintEnabled(enabled);
    }
}

void WindowObject::textChangedByWidget(const std::wstring& text) {
    MutexLock guard(StateLock());
    text_ = text;
}

QWidget* WindowObject::nextTabStopAfter(HWND control) const {
    std::vector<HWND> order = children();
    auto at = std::find(order.begin(), order.end(), control);
    if (at == order.end())
        return nullptr;
    size_t start = (size_t)(at - order.begin());
    for (size_t step = 1; step < order.size(); ++step) {
        WindowObject* c = WindowOnUiThread(order[(start + step) % order.size()]);
        // A control that turned away the tab focus (a read-only field) is passed by.
        if (!c || !(c->style() & WS_TABSTOP) || !c->widget() ||
            !(c->widget()->focusPolicy() & Qt::TabFocus))
            continue;
        // The mirror, not the widget: a change of its state may not be painted yet.
        QWidget* candidate = c->widget();
        if (c->enabledNow() && !candidate->isHidden())
            return candidate;
    }
    return nullptr;
}

bool WindowObject::handleMessage(UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool WindowObject::answerWithoutUi(UINT, WPARAM, LPARAM, LRESULT*, DisplayChange*) {
    return false;
}
