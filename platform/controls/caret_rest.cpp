// SPDX-License-Identifier: MIT
// Resting carets (internal/caret_rest.h): the application's flash time goes
// to 0 once the user has been idle for the rest time, and back to the host's
// own at the next input. Qt's line edits follow the flash time as it changes.
#include "platform/controls/internal/caret_rest.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace {

class CaretRest : public QObject {
  public:
    CaretRest(int restMs, QObject* parent)
        : QObject(parent), hostFlashTime_(QApplication::cursorFlashTime()) {
        rest_.setSingleShot(true);
        rest_.setInterval(restMs);
        QObject::connect(&rest_, &QTimer::timeout, this,
                         [] { QApplication::setCursorFlashTime(0); });
        rest_.start();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
            Wake();
            break;
        default:
            break;
        }
        return false;
    }

  private:
    // Each input puts the rest off; only the first after a rest touches the
    // flash time. The timer is restarted, not made anew: no wake-up more.
    void Wake() {
        if (QApplication::cursorFlashTime() != hostFlashTime_)
            QApplication::setCursorFlashTime(hostFlashTime_);
        rest_.start();
    }

    const int hostFlashTime_;
    QTimer rest_;
};

CaretRest* s_rest = nullptr;

} // namespace

void WatchInputForCaretRest(int restMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (s_rest || !app)
        return;
    s_rest = new CaretRest(restMs, app);
    app->installEventFilter(s_rest);
}
