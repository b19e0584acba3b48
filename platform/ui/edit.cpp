// Edit control: a one-line QLineEdit. Focus changes and text changes reach the
// dialog as EN_SETFOCUS, EN_KILLFOCUS and EN_CHANGE.
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPalette>

#include "platform/ui/internal/control_registry.h"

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

class EditControl : public WindowObject {
  public:
    explicit EditControl(const ControlCreateParams& p)
        : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
        edit_ = new QLineEdit(p.parentWidget);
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
    QLineEdit* edit_;
    bool painting_ = false;
};

} // namespace

WindowObject* CreateEditControl(const ControlCreateParams& params) {
    return new EditControl(params);
}
