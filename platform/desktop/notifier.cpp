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

// Tells the user about ended receives and open questions through the desktop's notification
// server, and carries the buttons pressed there back to the program. Callers' requests are queued
// to one object living on its own thread, so its batch, its maps and its bus state are used there
// without a lock. Receives gather in a batch until a timer flushes it; questions go out singly.
// Both first wait for the server's capabilities, then send Notify and keep the returned id, by
// which later signals are matched.
const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
const char kOpenFolder[] = "open-folder";
const char kOpen[] = "open";
const char kYes[] = "yes";
const char kNo[] = "no";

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
        // The move comes before the start, and takes the timer along because it is a child of the
        // notifier. Neither object is deleted here, so the pointer stays valid for callers on
        // other threads.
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
    // The notice is captured by value because the lambda runs later, on the notifier's thread.
    QMetaObject::invokeMethod(
        this, [this, notice] { add(notice); }, Qt::QueuedConnection);
}

void Notifier::add(const ReceiveNotice& notice) {
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (batch_.empty())
        batchStart_ = now;
    batch_.push_back(notice);
    qint64 left = batchStart_ + kLongestMs - now;
    // Each notice restarts the quiet time, but never past the batch's limit. With the first notice
    // at 0 ms the timer is set to 1000; one arriving at 3500 has 500 left, so the batch closes at
    // 4000 and not at 4500. A limit already passed gives 0, which flushes on the next turn of the
    // event loop.
    batchTimer_->start((int)std::max<qint64>(0, std::min<qint64>(kQuietMs, left)));
}

void Notifier::connectToBus() {
    if (busTried_)
        return;
    // Set before the outcome is known, so the bus is tried once: after a failure, later requests
    // take the path without a bus at once.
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
    // Emptying the member here makes the next notice start a new batch with its own start time,
    // even while this one still waits for the server.
    batch.swap(batch_);
    if (batch.empty())
        return;
    withCapabilities([this, batch] { notify(batch); }, [] { sysdesktop::BatchDone(); });
}

// Whether the server reads markup in the body (names are escaped then) and
// shows actions. Without a server what was to be told is dropped; a server
// that comes later is asked again.
void Notifier::withCapabilities(std::function<void()> then, std::function<void()> otherwise) {
    // One of the two callbacks runs, either before this returns or later from the reply. Callers
    // must therefore capture what they need by value.
    connectToBus();
    if (!busConnected_) {
        otherwise();
        return;
    }
    if (capabilitiesKnown_) {
        then();
        return;
    }
    // Asynchronous, so the thread goes on taking notices and withdrawals meanwhile. Requests made
    // before the first reply each send a query of their own.
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(Call("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, then = std::move(then),
             otherwise = std::move(otherwise)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<QStringList> reply = *w;
                if (reply.isError()) {
                    otherwise();
                    return;
                }
                QStringList capabilities = reply.value();
                capabilitiesKnown_ = true;
                markup_ = capabilities.contains(QStringLiteral("body-markup"));
                actions_ = capabilities.contains(QStringLiteral("actions"));
                then();
            });
}

void Notifier::notify(const std::vector<ReceiveNotice>& batch) {
    NoticeText text = TextOfNotices(batch, markup_);
    Shown shown;
    // The folder button can open just one directory, so the last notice's is taken. Complete files
    // elsewhere count in the text but are not selected: with a in X, then b and c in Y where c is
    // incomplete, Y opens with b selected.
    shown.directory = batch.back().directory;
    for (const ReceiveNotice& n : batch) {
        if (n.complete && n.directory == shown.directory)
            shown.files << n.file;
    }
    // A single whole file can be opened itself, beside its folder.
    if (batch.size() == 1 && shown.files.size() == 1)
        shown.single = shown.files.front();
    // The list alternates key and label; the key is what ActionInvoked brings back.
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
    // The argument types must match the Notify signature, hence the casts. The 0 means that no
    // earlier notification is replaced, and the -1 leaves the display time to the server.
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
                // Reached on an error reply too, so a batch that was sent counts as done either
                // way.
                sysdesktop::BatchDone();
                while (shown_.size() > kShownKept)
                    shown_.erase(shown_.begin());
            });
}

void Notifier::ask(const Question& question) {
    QMetaObject::invokeMethod(
        this,
        [this, question] {
            // Id 0 means asked but not yet shown. The entry is made before waiting for the server
            // so that a withdrawal in the meantime has something to remove.
            questions_[question.box] = 0;
            withCapabilities(
                [this, question] {
                    // A missing entry means the question was withdrawn while the capabilities were
                    // being fetched, so nothing is shown.
                    if (questions_.count(question.box))
                        notifyQuestion(question);
                },
                [this, box = question.box] { questions_.erase(box); });
        },
        Qt::QueuedConnection);
}

void Notifier::withdraw(HQUESTIONBOX box) {
    QMetaObject::invokeMethod(
        this,
        [this, box] {
            auto it = questions_.find(box);
            if (it == questions_.end())
                return;
            // With id 0 there is nothing to close yet: removing the entry is enough, since the
            // steps still under way look for it and stop or close the notification themselves.
            const uint id = it->second;
            questions_.erase(it);
            if (id)
                closeNotification(id);
        },
        Qt::QueuedConnection);
}

// A question stays until it is answered or withdrawn: it asks for attention
// as an urgent notification does, and it has the box's two answers.
void Notifier::notifyQuestion(const Question& question) {
    QStringList actions;
    if (actions_)
        actions << QString::fromLatin1(kYes) << question.yes << QString::fromLatin1(kNo)
                << question.no;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zaprel"));
    hints.insert(QStringLiteral("category"), QStringLiteral("transfer"));
    // The urgency hint is a byte in the notification protocol, so a plain int would go out with
    // the wrong type; 2 is critical.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue((uchar)2));
    QDBusMessage message = Call("Notify");
    message << QStringLiteral("Zaprel") << (uint)0 << QStringLiteral("zaprel") << question.summary
            << (markup_ ? question.body.toHtmlEscaped() : question.body) << actions << hints
            << (int)-1;
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(message);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, box = question.box](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<uint> reply = *w;
                // Looked up again rather than kept from before the call, as the entry may have
                // gone while the reply was on its way.
                auto it = questions_.find(box);
                if (reply.isError()) {
                    if (it != questions_.end())
                        questions_.erase(it);
                    return;
                }
                // Withdrawn while the server was showing it: it goes at once.
                if (it == questions_.end())
                    closeNotification(reply.value());
                else
                    it->second = reply.value();
            });
}

void Notifier::closeNotification(uint id) {
    QDBusMessage message = Call("CloseNotification");
    message << id;
    // The reply is not waited for: a notification that is already gone needs nothing more.
    QDBusConnection::sessionBus().asyncCall(message);
}

void Notifier::onActionInvoked(uint id, const QString& action) {
    // Questions are searched first, by the server's id. An id found neither here nor among the
    // shown batches is ignored, as is an unknown action key.
    for (const auto& [box, shownId] : questions_) {
        if (shownId != id)
            continue;
        // The box then closes, and the program withdraws this notification.
        if (action == QLatin1String(kYes))
            AnswerQuestionBox(box, IDYES);
        else if (action == QLatin1String(kNo))
            AnswerQuestionBox(box, IDNO);
        return;
    }
    auto it = shown_.find(id);
    if (it == shown_.end())
        return;
    if (action == QLatin1String(kOpenFolder))
        sysdesktop::OpenFolder(it->second.directory, it->second.files);
    else if (action == QLatin1String(kOpen) && !it->second.single.isEmpty())
        sysdesktop::OpenFile(it->second.single);
}

void Notifier::onNotificationClosed(uint id, uint) {
    // Once closed, a batch's buttons can no longer be pressed, so its files are forgotten. A
    // question keeps its entry until it is withdrawn.
    shown_.erase(id);
}

void sysdesktop::host::BatchDone() {}
