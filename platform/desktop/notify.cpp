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
#include "platform/window/internal/question_boxes.h"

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

BOOL SHNotifyQuestion(HWND, const SHQUESTIONINFO* info) {
    if (!info || info->cbSize != sizeof(SHQUESTIONINFO) || !info->hBox || !info->pszSummary ||
        !info->pszBody || !info->pszYes || !info->pszNo)
        return FALSE;
    if (!QCoreApplication::instance())
        return TRUE;
    // Whether the user was in front is read as the box opened: the box
    // itself may take the focus a moment later.
    bool known = false;
    bool inFront = QuestionBoxOpenedInFront(info->hBox, &known);
    if (!known)
        return FALSE;
    if (inFront)
        return TRUE;
    try {
        Notifier::Question question;
        question.box = info->hBox;
        question.summary = QString::fromWCharArray(info->pszSummary);
        question.body = QString::fromWCharArray(info->pszBody);
        question.yes = QString::fromWCharArray(info->pszYes);
        question.no = QString::fromWCharArray(info->pszNo);
        Notifier::Instance()->ask(question);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

BOOL SHWithdrawQuestion(HQUESTIONBOX box) {
    if (!box)
        return FALSE;
    if (!QCoreApplication::instance())
        return TRUE;
    // After the question on the desktop thread's queue, if it was asked.
    Notifier::Instance()->withdraw(box);
    return TRUE;
}
