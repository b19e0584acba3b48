// SPDX-License-Identifier: MIT
// Accessible names from labels, and the screen's popups on the accessibility tree.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <climits>

#include "platform/controls/controls.h"
#include "platform/shell/internal/accessibility.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/window/internal/dialog.h"

namespace {

// A static control that shows some text: what can label another control.
QLabel* TextLabelOf(WindowObject* w) {
    auto* label = w ? qobject_cast<QLabel*>(w->widget()) : nullptr;
    return label && !label->text().isEmpty() ? label : nullptr;
}

// The label that a reader of the dialog meets just before the control: on its
// row to its left, or just above it where they overlap across; the nearest wins.
QLabel* LabelPlacedBefore(const std::vector<WindowObject*>& controls, QWidget* control) {
    QRect r = control->geometry();
    QLabel* best = nullptr;
    int bestDistance = INT_MAX;
    for (WindowObject* w : controls) {
        QLabel* label = TextLabelOf(w);
        if (!label || label == control)
            continue;
        QRect g = label->geometry();
        bool sameRow = g.top() <= r.bottom() && g.bottom() >= r.top();
        bool overlapsAcross = g.left() <= r.right() && g.right() >= r.left();
        int distance;
        if (sameRow && g.right() < r.left())
            distance = r.left() - g.right();
        else if (g.bottom() < r.top() && overlapsAcross)
            distance = r.top() - g.bottom();
        else
            continue;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = label;
        }
    }
    return best;
}

// The static text before a control: the one just before it in creation order,
// as native dialogs take it, else the one placed before it (templates may list
// their labels last).
QLabel* LabelBefore(const std::vector<WindowObject*>& controls, size_t index) {
    if (index > 0) {
        if (QLabel* previous = TextLabelOf(controls[index - 1]))
            return previous;
    }
    return LabelPlacedBefore(controls, controls[index]->widget());
}

bool HasWord(const QString& text) {
    for (QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

// The device screen, with its open popup menus as further children: they are
// windows of their own, which the standard interface leaves out.
class ScreenAccessible : public QAccessibleWidget {
  public:
    explicit ScreenAccessible(QWidget* screen) : QAccessibleWidget(screen, QAccessible::Window) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + (int)openPopups().size();
    }
    QAccessibleInterface* child(int index) const override {
        int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        QList<QMenu*> popups = openPopups();
        index -= own;
        return index < (int)popups.size() ? QAccessible::queryAccessibleInterface(popups[index])
                                          : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child) {
            int at = (int)openPopups().indexOf(qobject_cast<QMenu*>(child->object()));
            if (at >= 0)
                return QAccessibleWidget::childCount() + at;
        }
        return QAccessibleWidget::indexOfChild(child);
    }

  private:
    QList<QMenu*> openPopups() const {
        QList<QMenu*> open;
        for (QMenu* menu : widget()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible())
                open.append(menu);
        }
        return open;
    }
};

// A read-only edit ("Your IP:", the two paths): its text can be read,
// selected and walked, but assistive technology can no more change it than
// the keyboard can. The stock interface of a line edit reports every one as
// editable and takes new text through its editable-text calls.
class ReadOnlyEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ReadOnlyEditAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return edit()->text();
        QString own = QAccessibleWidget::text(t);
        // Named by its label, as the stock interface names an edit.
        if (t == QAccessible::Name && own.isEmpty()) {
            for (auto& relation : relations(QAccessible::Label))
                return relation.first->text(QAccessible::Name);
        }
        return own;
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) // the value is not for others to change
            QAccessibleWidget::setText(t, text);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface, over the edit's own text and selection.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return (int)edit()->text().size(); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int end) override { edit()->setCursorPosition(end); }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QString();
    }
};

QAccessibleInterface* ScreenFactory(const QString&, QObject* object) {
    if (auto* screen = dynamic_cast<DeviceScreen*>(object))
        return new ScreenAccessible(screen);
    if (auto* edit = qobject_cast<QLineEdit*>(object); edit && edit->isReadOnly())
        return new ReadOnlyEditAccessible(edit);
    return nullptr;
}

} // namespace

void NameControlsByLabels(DialogWindow* dialog) {
    std::vector<WindowObject*> controls;
    for (HWND child : dialog->children()) {
        if (WindowObject* w = WindowOnUiThread(child); w && w->widget())
            controls.push_back(w);
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        QWidget* widget = controls[i]->widget();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            if (QLabel* label = LabelBefore(controls, i); label && !label->buddy())
                label->setBuddy(edit); // names the edit and relates the two
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            if (HasWord(button->text()))
                continue;
            // A button like "..." says what it is for through the field before it.
            QLabel* label = nullptr;
            if (i > 0 && qobject_cast<QLineEdit*>(controls[i - 1]->widget()))
                label = LabelBefore(controls, i - 1);
            if (!label)
                label = LabelBefore(controls, i);
            if (label)
                button->setAccessibleName(label->text() + QLatin1Char(' ') + button->text());
        }
    }
}

void InstallScreenAccessibility() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(ScreenFactory);
        installed = true;
    }
}
