// SPDX-License-Identifier: MIT
// SHNotifyReceive: from the caller's thread to the desktop thread, never
// waiting on either. Whether the program is in front is read from a flag that
// the UI thread keeps, so that a burst of receives does not wake it for every
// file; the first notice asks on the UI thread, which starts keeping it then.
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <atomic>

#include "platform/desktop/notifier.h"
#include "platform/desktop/notify.h"

namespace {

// The program's window, or a box of it, has the desktop's focus: the user
// sees the status line. Read on the UI thread.
bool ProgramIsActive() {
    return QApplication::activeWindow() != nullptr;
}

std::atomic<bool> s_activityKept{false};
std::atomic<bool> s_active{false};

// On the UI thread: follows every activation and deactivation of the
// program's windows.
class ActivityKeeper : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate ||
            type == QEvent::ApplicationStateChange)
            s_active = ProgramIsActive();
        return false;
    }
};

// UI thread.
void KeepActivity(QCoreApplication* application) {
    if (s_activityKept)
        return;
    application->installEventFilter(new ActivityKeeper);
    s_active = ProgramIsActive();
    s_activityKept = true;
}

// Any thread: the file's full names, then the desktop thread.
void Tell(ReceiveNotice notice) {
    QFileInfo file(notice.file);
    notice.file = file.absoluteFilePath();
    notice.name = file.fileName();
    notice.directory = file.absolutePath();
    Notifier::Instance()->post(notice);
}

} // namespace

BOOL SHNotifyReceive(HWND, const SHRECEIVEINFO* info) {
    if (!info || info->cbSize != sizeof(SHRECEIVEINFO) || !info->pszFile)
        return FALSE;
    // Without a window system there is no desktop to tell.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return TRUE;
    try {
        ReceiveNotice notice;
        notice.complete = info->fComplete != FALSE;
        notice.file =
            QString::fromWCharArray(info->pszFile).replace(QLatin1Char('\\'), QLatin1Char('/'));
        notice.declared = info->cbDeclared;
        notice.arrived = info->cbArrived;
        if (info->pszReason)
            notice.reason = QString::fromWCharArray(info->pszReason);
        if (s_activityKept) {
            if (!s_active)
                Tell(notice);
            return TRUE;
        }
        QMetaObject::invokeMethod(
            application,
            [application, notice]() {
                KeepActivity(application);
                if (!ProgramIsActive())
                    Tell(notice);
            },
            Qt::QueuedConnection);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}
