// "Open folder": the file manager's ShowItems selects the files; without a
// file manager on the bus, xdg-open opens the directory. "Open": xdg-open
// opens the file with the desktop's application for its type.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QUrl>
#include <mutex>

#include "platform/desktop/desktop_points.h"
#include "platform/desktop/notifier.h"

namespace {

std::mutex s_lock;
desktoppoints::FolderOpener s_opener;
desktoppoints::FileOpener s_fileOpener;

void OpenWithXdgOpen(const QString& path) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

} // namespace

void OpenFolder(const QString& directory, const QStringList& files) {
    desktoppoints::FolderOpener opener;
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

void OpenFile(const QString& file) {
    desktoppoints::FileOpener opener;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        opener = s_fileOpener;
    }
    if (opener)
        opener(file.toStdString());
    else
        OpenWithXdgOpen(file);
}

namespace desktoppoints {

void SetFolderOpener(FolderOpener opener) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_opener = std::move(opener);
}

void SetFileOpener(FileOpener opener) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_fileOpener = std::move(opener);
}

} // namespace desktoppoints
