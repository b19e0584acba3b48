// SHNotifyReceive: from the caller's thread to the UI thread (is the program
// in front?) to the desktop thread, never waiting on either.
#include <QApplication>
#include <QFileInfo>

#include "platform/desktop/notifier.h"
#include "platform/desktop/notify.h"

namespace {

// The program's window, or a box of it, has the desktop's focus: the user
// sees the status line. Read on the UI thread.
bool ProgramIsActive() {
    return QApplication::activeWindow() != nullptr;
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
        QMetaObject::invokeMethod(
            application,
            [notice]() mutable {
                if (ProgramIsActive())
                    return;
                QFileInfo file(notice.file);
                notice.file = file.absoluteFilePath();
                notice.name = file.fileName();
                notice.directory = file.absolutePath();
                Notifier::Instance()->post(notice);
            },
            Qt::QueuedConnection);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}
