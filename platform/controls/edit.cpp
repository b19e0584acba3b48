// SPDX-License-Identifier: MIT
// Edit control: a one-line QLineEdit. Focus changes and text changes reach the
// dialog as EN_SETFOCUS, EN_KILLFOCUS and EN_CHANGE.
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>

#include "platform/controls/internal/caret_rest.h"
#include "platform/controls/internal/control_classes.h"

namespace {

class FocusNotifier : public QObject {
  public:
    FocusNotifier(HWND control, QObject* parent) : QObject(parent), control_(control) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        // A popup menu borrows the keyboard without the control losing its focus.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            return false;
        if (WindowObject* w = WindowOnUiThread(control_))
            NotifyParentCommand(w, event->type() == QEvent::FocusIn ? EN_SETFOCUS : EN_KILLFOCUS);
        return false;
    }

  private:
    HWND control_;
};

// A line edit that shows a caret while it has the focus even when it is
// read-only, as the device's read-only edits do; the arrows move it. That
// caret stands still: a field that cannot be typed into has nothing to call
// the eye to, and an idle window that shows one wakes for nothing.
class CaretLineEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        if (isReadOnly())
            update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (isReadOnly())
            update();
    }
    void keyPressEvent(QKeyEvent* event) override {
        QLineEdit::keyPressEvent(event);
        if (isReadOnly())
            update(); // the caret may have moved
    }
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        if (!isReadOnly() || !hasFocus())
            return;
        QPainter p(this);
        QRect caret = cursorRect();
        int x = caret.center().x();
        p.fillRect(QRect(x, caret.top(), 1, caret.height()), palette().color(QPalette::Text));
    }
};

class EditControl : public WindowObject {
  public:
    explicit EditControl(const ControlCreateParams& p)
        : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
        WatchInputForCaretRest();
        edit_ = new CaretLineEdit(p.parentWidget);
        edit_->setGeometry(p.geometry);
        edit_->setFrame((p.style & WS_BORDER) != 0);
        if (p.style & ES_READONLY) {
            edit_->setReadOnly(true);
            // A read-only field shows the dialog's face, as on the device.
            QPalette palette = edit_->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            edit_->setPalette(palette);
        }
        setTextShownOnly();
        applyText(p.text);
        setWidget(edit_);
        HWND self = handle();
        QObject::connect(edit_, &QLineEdit::textChanged, edit_, [self](const QString& text) {
            if (auto* w = static_cast<EditControl*>(WindowOnUiThread(self))) {
                // A paint shows the mirror's text: the mirror may already
                // hold a newer one, which must not be overwritten.
                if (!w->painting_)
                    w->textChangedByWidget(text.toStdWString());
                NotifyParentCommand(w, EN_CHANGE);
            }
        });
        edit_->installEventFilter(new FocusNotifier(self, edit_));
    }

    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == EM_LIMITTEXT) {
            // Limits what the user types; 0 stands for the largest limit.
            edit_->setMaxLength(wParam == 0 || wParam > 32767 ? 32767 : (int)wParam);
            *result = 0;
            return true;
        }
        if (message == EM_SETSEL) {
            select((int)wParam, (int)lParam);
            *result = 0;
            return true;
        }
        return false;
    }

    void paintText(const std::wstring& text) override {
        QString shown = QString::fromStdWString(text);
        if (edit_->text() == shown)
            return;
        painting_ = true;
        edit_->setText(shown);
        painting_ = false;
        edit_->setCursorPosition(0);
    }

  private:
    // Selects from start to end (-1: the text's end); start -1 only removes
    // the selection. The caret goes to end, which scrolls it into view. The
    // text set last is shown first, so that its later paint (which puts the
    // caret at the start) does not undo this.
    void select(int start, int end) {
        std::wstring text;
        {
            std::lock_guard<std::mutex> guard(StateLock());
            text = mirrorText();
        }
        paintText(text);
        if (start == -1) {
            edit_->deselect();
            return;
        }
        int length = edit_->text().size();
        if (end < 0 || end > length)
            end = length;
        if (start > length)
            start = length;
        if (start == end)
            edit_->setCursorPosition(end);
        else
            edit_->setSelection(start, end - start);
    }

    CaretLineEdit* edit_;
    bool painting_ = false;
};

} // namespace

WindowObject* CreateEditControl(const ControlCreateParams& params) {
    return new EditControl(params);
}
