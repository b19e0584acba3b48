// SPDX-License-Identifier: MIT
// "Open folder": the file manager's ShowItems selects the files; without a
// file manager on the bus, xdg-open opens the directory. "Open": xdg-open
// opens the file with the desktop's application for its type.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QUrl>

#include "platform/desktop/sys_desktop.h"

namespace {

void OpenWithXdgOpen(const QString& path) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

} // namespace

void sysdesktop::host::OpenFile(const QString& file) {
    OpenWithXdgOpen(file);
}

void sysdesktop::host::OpenFolder(const QString& directory, const QStringList& files) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (files.isEmpty() || !bus.isConnected()) {
        OpenWithXdgOpen(directory);
        return;
    }
    QStringList uris;
    for (const QString& f : files)
        uris << QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [directory](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError())
                             OpenWithXdgOpen(directory);
                     });
}
