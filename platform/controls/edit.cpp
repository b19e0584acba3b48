// SPDX-License-Identifier: MIT
// Edit control: a one-line QLineEdit. Focus changes and text changes reach the
// dialog as EN_SETFOCUS, EN_KILLFOCUS and EN_CHANGE.
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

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

    // Where the text is drawn, as QLineEdit lays it out: inside the frame and
    // the text margins, less the small margin it keeps each side.
    QRect textRect() const {
        QStyleOptionFrame option;
        initStyleOption(&option);
        QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        contents = contents.marginsRemoved(textMargins());
        constexpr int kHorizontalMargin = 2;
        return contents.adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
    }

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
        if (p.style & ES_READONLY)
            setReadOnly(true);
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
        if (message == EM_GETRECT) {
            RECT* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect)
                return false;
            QRect text = edit_->textRect();
            rect->left = text.left();
            rect->top = text.top();
            rect->right = text.right() + 1;
            rect->bottom = text.bottom() + 1;
            *result = 0;
            return true;
        }
        if (message == EM_SETREADONLY) {
            setReadOnly(wParam != 0);
            *result = TRUE;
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
    // A read-only field shows the dialog's face, as on the device, and is
    // never where the focus lands by itself (at start, by Tab, from a control
    // that greys out): a click or the program puts it there. A field that
    // has the focus when it turns read-only hands it on.
    void setReadOnly(bool readOnly) {
        edit_->setReadOnly(readOnly);
        QPalette palette = edit_->palette();
        if (readOnly)
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        else
            palette.setColor(QPalette::Base, QApplication::palette(edit_).color(QPalette::Base));
        edit_->setPalette(palette);
        edit_->setFocusPolicy(readOnly || !(style() & WS_TABSTOP) ? Qt::ClickFocus
                                                                  : Qt::StrongFocus);
        if (readOnly && edit_->hasFocus()) {
            QWidget* next = parent() ? parent()->nextTabStopAfter(handle()) : nullptr;
            (next ? next : edit_->parentWidget())->setFocus(Qt::OtherFocusReason);
        }
    }

    // Selects from start to end (-1: the text's end); start -1 only removes
    // the selection. The caret goes to end, which scrolls it into view. The
    // text set last is shown first, so that its later paint (which puts the
    // caret at the start) does not undo this.
    void select(int start, int end) {
        std::wstring text;
        {
            MutexLock guard(StateLock());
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
