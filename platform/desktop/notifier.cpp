// SPDX-License-Identifier: MIT
// Receive notifications over the session bus (see notifier.h).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QThread>
#include <mutex>

#include "platform/desktop/application_id.h"
#include "platform/desktop/notifier.h"
#include "platform/desktop/sys_desktop.h"

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
const char kOpenFolder[] = "open-folder";
const char kOpen[] = "open";

// A batch closes once no receive has ended for kQuietMs, or kLongestMs after
// its first: a burst gives one notification, a steady stream one every few seconds.
const int kQuietMs = 1000;
const int kLongestMs = 4000;
// Notifications the server never reported closed are forgotten beyond this many.
const size_t kShownKept = 64;

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                          QString::fromLatin1(kInterface),
                                          QString::fromLatin1(method));
}

} // namespace

Notifier* Notifier::Instance() {
    static std::once_flag once;
    static Notifier* notifier = nullptr;
    std::call_once(once, [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("desktop"));
        notifier = new Notifier;
        notifier->moveToThread(thread);
        thread->start();
    });
    return notifier;
}

Notifier::Notifier() {
    batchTimer_ = new QTimer(this);
    batchTimer_->setSingleShot(true);
    connect(batchTimer_, &QTimer::timeout, this, &Notifier::flush);
}

void Notifier::post(const ReceiveNotice& notice) {
    QMetaObject::invokeMethod(
        this, [this, notice] { add(notice); }, Qt::QueuedConnection);
}

void Notifier::add(const ReceiveNotice& notice) {
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (batch_.empty())
        batchStart_ = now;
    batch_.push_back(notice);
    qint64 left = batchStart_ + kLongestMs - now;
    batchTimer_->start((int)std::max<qint64>(0, std::min<qint64>(kQuietMs, left)));
}

void Notifier::connectToBus() {
    if (busTried_)
        return;
    busTried_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    busConnected_ = bus.isConnected();
    if (!busConnected_)
        return;
    bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
}

void Notifier::flush() {
    std::vector<ReceiveNotice> batch;
    batch.swap(batch_);
    if (batch.empty())
        return;
    connectToBus();
    if (!busConnected_) {
        sysdesktop::BatchDone();
        return;
    }
    if (capabilitiesKnown_)
        notify(batch);
    else
        askCapabilities(std::move(batch));
}

// Whether the server reads markup in the body (names are escaped then) and
// shows actions. Without a server the batch is dropped; a server that comes
// later is asked again.
void Notifier::askCapabilities(std::vector<ReceiveNotice> batch) {
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(Call("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, batch = std::move(batch)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<QStringList> reply = *w;
                if (reply.isError()) {
                    sysdesktop::BatchDone();
                    return;
                }
                QStringList capabilities = reply.value();
                capabilitiesKnown_ = true;
                markup_ = capabilities.contains(QStringLiteral("body-markup"));
                actions_ = capabilities.contains(QStringLiteral("actions"));
                notify(batch);
            });
}

void Notifier::notify(const std::vector<ReceiveNotice>& batch) {
    NoticeText text = TextOfNotices(batch, markup_);
    Shown shown;
    shown.directory = batch.back().directory;
    for (const ReceiveNotice& n : batch) {
        if (n.complete && n.directory == shown.directory)
            shown.files << n.file;
    }
    // A single whole file can be opened itself, beside its folder.
    if (batch.size() == 1 && shown.files.size() == 1)
        shown.single = shown.files.front();
    QStringList actions;
    if (actions_ && !shown.single.isEmpty())
        actions << QString::fromLatin1(kOpen) << QStringLiteral("Open");
    if (actions_)
        actions << QString::fromLatin1(kOpenFolder) << QStringLiteral("Open folder");
    QVariantMap hints;
    const QString id = QString::fromLatin1(ApplicationId());
    hints.insert(QStringLiteral("desktop-entry"), id);
    hints.insert(QStringLiteral("category"), text.category);

    QDBusMessage message = Call("Notify");
    message << QStringLiteral("Zaprel") << (uint)0 << id << text.summary << text.body << actions
            << hints << (int)-1;
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(message);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, shown](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<uint> reply = *w;
                if (!reply.isError())
                    shown_[reply.value()] = shown;
                sysdesktop::BatchDone();
                while (shown_.size() > kShownKept)
                    shown_.erase(shown_.begin());
            });
}

void Notifier::onActionInvoked(uint id, const QString& action) {
    auto it = shown_.find(id);
    if (it == shown_.end())
        return;
    if (action == QLatin1String(kOpenFolder))
        sysdesktop::OpenFolder(it->second.directory, it->second.files);
    else if (action == QLatin1String(kOpen) && !it->second.single.isEmpty())
        sysdesktop::OpenFile(it->second.single);
}

void Notifier::onNotificationClosed(uint id, uint) {
    shown_.erase(id);
}

void sysdesktop::host::BatchDone() {}
