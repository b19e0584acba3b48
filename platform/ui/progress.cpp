// Progress bar: a QProgressBar without text. A position that is already shown
// is answered from the mirror, so a per-chunk update costs no trip to the UI thread.
#include <QProgressBar>
#include <algorithm>

#include "platform/ui/internal/control_registry.h"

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

    bool answerWithoutUi(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
        if (message == PBM_GETPOS || (message == PBM_SETPOS && clamp((int)wParam) == pos_)) {
            *result = pos_;
            return true;
        }
        return false;
    }

    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        switch (message) {
        case PBM_SETRANGE: {
            int low = (short)LOWORD(lParam), high = (short)HIWORD(lParam);
            {
                std::lock_guard<std::mutex> guard(StateLock());
                *result = MAKELPARAM(min_, max_);
                min_ = low;
                max_ = std::max(low, high);
                pos_ = clamp(pos_);
            }
            bar_->setRange(min_, max_);
            bar_->setValue(pos_);
            return true;
        }
        case PBM_SETPOS: {
            int pos;
            {
                std::lock_guard<std::mutex> guard(StateLock());
                *result = pos_;
                pos = pos_ = clamp((int)wParam);
            }
            if (bar_->value() != pos) {
                bar_->setValue(pos);
                ReportUiChange(handle(), id(), 'p', L"", pos);
            }
            return true;
        }
        case PBM_GETPOS: {
            std::lock_guard<std::mutex> guard(StateLock());
            *result = pos_;
            return true;
        }
        }
        return false;
    }

  private:
    int clamp(int pos) const { return std::clamp(pos, min_, max_); }

    QProgressBar* bar_;
    int min_ = 0, max_ = 100, pos_ = 0; // mirrored under the state lock
};

} // namespace

WindowObject* CreateProgressControl(const ControlCreateParams& params) {
    return new ProgressControl(params);
}
