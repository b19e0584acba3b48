// SPDX-License-Identifier: MIT
// Progress bar: a QProgressBar without text. The position lives in the mirror:
// any thread reads and sets it without a trip to the UI thread, which paints
// the latest position at its own pace.
#include <QProgressBar>
#include <algorithm>

#include "platform/controls/internal/control_classes.h"

namespace {

class ProgressControl : public WindowObject {
  public:
    explicit ProgressControl(const ControlCreateParams& p)
        : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
        bar_ = new QProgressBar(p.parentWidget);
        bar_->setGeometry(p.geometry);
        bar_->setTextVisible(false);
        bar_->setRange(0, 100);
        bar_->setValue(0);
        bar_->setFocusPolicy(Qt::NoFocus);
        // The bar has no label of its own; screen readers read its value under this name.
        bar_->setAccessibleName(QStringLiteral("Progress"));
        setWidget(bar_);
    }
    // Other threads call answerWithoutUi: out of the table before anything goes.
    ~ProgressControl() override { unlist(); }

    bool answerWithoutUi(UINT message, WPARAM wParam, LPARAM, LRESULT* result,
                         DisplayChange* change) override REQUIRES(StateLock()) {
        if (message == PBM_GETPOS) {
            *result = pos_;
            return true;
        }
        if (message == PBM_SETPOS) {
            *result = pos_;
            int pos = clamp((int)wParam);
            if (pos != pos_) {
                pos_ = pos;
                change->kind = 'p';
                change->window = handle();
                change->id = id();
                change->value = pos;
            }
            return true;
        }
        return false;
    }

    bool handleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
        if (message != PBM_SETRANGE)
            return false;
        int low = (short)LOWORD(lParam), high = (short)HIWORD(lParam);
        int pos;
        {
            MutexLock guard(StateLock());
            *result = MAKELPARAM(min_, max_);
            min_ = low;
            max_ = std::max(low, high);
            pos = pos_ = clamp(pos_);
        }
        bar_->setRange(low, std::max(low, high));
        bar_->setValue(pos);
        return true;
    }

    void paint(char kind) override {
        if (kind != 'p') {
            WindowObject::paint(kind);
            return;
        }
        int pos;
        {
            MutexLock guard(StateLock());
            pos = pos_;
        }
        bar_->setValue(pos);
    }

  private:
    int clamp(int pos) const REQUIRES(StateLock()) { return std::clamp(pos, min_, max_); }

    QProgressBar* bar_;
    int min_ GUARDED_BY(StateLock()) = 0;
    int max_ GUARDED_BY(StateLock()) = 100;
    int pos_ GUARDED_BY(StateLock()) = 0;
};

} // namespace

WindowObject* CreateProgressControl(const ControlCreateParams& params) {
    return new ProgressControl(params);
}
