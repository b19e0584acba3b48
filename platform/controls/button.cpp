// SPDX-License-Identifier: MIT
// Push button: a QPushButton whose click reaches the dialog as BN_CLICKED.
#include <QPushButton>

#include "platform/controls/internal/control_classes.h"

namespace {

class ButtonControl : public WindowObject {
  public:
    explicit ButtonControl(const ControlCreateParams& p)
        : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
        button_ = new QPushButton(QString::fromStdWString(p.text), p.parentWidget);
        button_->setGeometry(p.geometry);
        button_->setAutoDefault(false);
        setTextShownOnly();
        applyText(p.text);
        setWidget(button_);
        HWND self = handle();
        QObject::connect(button_, &QPushButton::clicked, button_, [self] {
            // A click on a button a worker has just disabled, before the
            // paint caught up, is not a click on an enabled button.
            WindowObject* w = WindowOnUiThread(self);
            if (w && w->enabledNow())
                NotifyParentCommand(w, BN_CLICKED);
        });
    }

    void paintText(const std::wstring& text) override {
        button_->setText(QString::fromStdWString(text));
    }

  private:
    QPushButton* button_;
};

} // namespace

WindowObject* CreateButtonControl(const ControlCreateParams& params) {
    return new ButtonControl(params);
}
