// SPDX-License-Identifier: MIT
// Static text: a QLabel, left-aligned from the top, wrapping at word ends.
#include <QLabel>

#include "platform/controls/internal/control_classes.h"

namespace {

class StaticControl : public WindowObject {
  public:
    explicit StaticControl(const ControlCreateParams& p)
        : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
        label_ = new QLabel(p.parentWidget);
        label_->setGeometry(p.geometry);
        // Fixes the format, because QLabel would otherwise guess and could render a text such as
        // <b>x</b> as markup instead of showing its characters.
        label_->setTextFormat(Qt::PlainText);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label_->setWordWrap(true);
        // Keeps the label out of the Tab order.
        label_->setFocusPolicy(Qt::NoFocus);
        setTextShownOnly();
        applyText(p.text);
        setWidget(label_);
    }

    void paintText(const std::wstring& text) override {
        // Replaces the whole text; the label wraps it again within the fixed geometry.
        label_->setText(QString::fromStdWString(text));
    }

  private:
    QLabel* label_;
};

} // namespace

WindowObject* CreateStaticControl(const ControlCreateParams& params) {
    return new StaticControl(params);
}
