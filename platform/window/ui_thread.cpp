// SPDX-License-Identifier: MIT
// Calls carried over to the UI thread (see internal/ui_thread.h).
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/window/internal/display_updates.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_seam.h"

bool IsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    windowseam::CallCarriedOver();
    // Events posted to the application object are served by whichever event
    // loop the UI thread runs, the innermost modal one included. What this
    // thread changed on the display before is painted first, so the call sees
    // the widgets as the calls before it left them (a focus, a click).
    QMetaObject::invokeMethod(
        app,
        [&work] {
            PaintPendingNow();
            work();
        },
        Qt::BlockingQueuedConnection);
}

void PostToUiThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}
