// "Open folder": the file manager's ShowItems selects the files; without a
// file manager on the bus, xdg-open opens the directory.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QUrl>
#include <mutex>

#include "platform/desktop/desktop_testing.h"
#include "platform/desktop/notifier.h"

namespace {

std::mutex s_lock;
desktoptest::FolderOpener s_opener;

void OpenWithXdgOpen(const QString& directory) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {directory});
}

} // namespace

void OpenFolder(const QString& directory, const QStringList& files) {
    desktoptest::FolderOpener opener;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        opener = s_opener;
    }
    if (opener) {
        std::vector<std::string> names;
        for (const QString& f : files)
            names.push_back(f.toStdString());
        opener(directory.toStdString(), names);
        return;
    }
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

namespace desktoptest {

void SetFolderOpener(FolderOpener opener) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_opener = std::move(opener);
}

} // namespace desktoptest
