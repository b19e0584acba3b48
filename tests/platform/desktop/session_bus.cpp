// SPDX-License-Identifier: MIT
// A private session bus and a stand-in notification server.
#include "tests/platform/desktop/session_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>

#include "tests/support/bus_config.h"
#include "tests/support/test_support.h"

namespace {

// Runs a dbus-daemon as a child process and answers desktop notification calls on a bus, so that a
// test can look at what a program sent. The bus comes first: its constructor reads the address the
// daemon prints and exports it, and the notification object then connects to the address it is
// given. Calls arrive in handleMessage, which records them under a mutex, while shown() and
// closed() hand back copies. ServeUntil turns the event loop between checks, so a test that waits
// still lets those calls be served.
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    QString dir = QString::fromStdString(testsupport::TempDirectory());
    QString configPath = dir + QStringLiteral("/bus.conf");
    QFile config(configPath);
    // Each early return leaves address_ empty, and running() then reports false; that is how a
    // failed start reaches the test.
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(QByteArray::fromStdString(
        OpenBusConfiguration("session", "unix:dir=" + dir.toStdString())));
    config.close();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays this QProcess's own child, so kill() in the destructor
    // reaches it. The address has to be printed because unix:dir= lets the daemon choose the
    // socket's name.
    daemon_.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000))
        return;
    // Output may arrive in pieces, so this waits for a whole line. The 10 seconds bound each wait,
    // not the loop.
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(10000))
            return;
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    // The final 1 replaces an address inherited from the desktop session.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1);
}

bool PrivateSessionBus::DaemonInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

PrivateSessionBus::~PrivateSessionBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

StandInNotifications::StandInNotifications(const QString& address, bool markup)
    : connection_(QDBusConnection::connectToBus(address, QStringLiteral("stand-in"))),
      markup_(markup) {
    // The object is registered before the name, so a client that sees the name finds the object
    // already there.
    registered_ = connection_.isConnected() &&
                  connection_.registerVirtualObject(QString::fromLatin1(kPath), this) &&
                  connection_.registerService(QString::fromLatin1(kInterface));
}

StandInNotifications::~StandInNotifications() {
    connection_.unregisterService(QString::fromLatin1(kInterface));
    connection_.unregisterObject(QString::fromLatin1(kPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
}

std::vector<ShownNotification> StandInNotifications::shown() {
    std::lock_guard<std::mutex> guard(lock_);
    return shown_;
}

std::vector<uint> StandInNotifications::closed() {
    std::lock_guard<std::mutex> guard(lock_);
    return closed_;
}

void StandInNotifications::invokeAction(uint id, const QString& action) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                   QStringLiteral("ActionInvoked"));
    signal << id << action;
    connection_.send(signal);
}

bool StandInNotifications::handleMessage(const QDBusMessage& message,
                                         const QDBusConnection& connection) {
    if (message.interface() != QLatin1String(kInterface))
        return false;
    const QString member = message.member();
    if (member == QLatin1String("GetCapabilities")) {
        QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
        if (markup_)
            capabilities << QStringLiteral("body-markup");
        connection.send(message.createReply(QVariant(capabilities)));
        return true;
    }
    if (member == QLatin1String("CloseNotification")) {
        QList<QVariant> args = message.arguments();
        if (args.size() == 1) {
            std::lock_guard<std::mutex> guard(lock_);
            closed_.push_back(args[0].toUInt());
        }
        connection.send(message.createReply());
        return true;
    }
    if (member == QLatin1String("Notify")) {
        QList<QVariant> args = message.arguments();
        // Arguments 1 (the id to replace) and 7 (the timeout) are not recorded: a replacement
        // becomes a further entry with a fresh id.
        if (args.size() != 8) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QString()));
            return true;
        }
        ShownNotification n;
        n.appName = args[0].toString();
        n.appIcon = args[2].toString();
        n.summary = args[3].toString();
        n.body = args[4].toString();
        n.actions = args[5].toStringList();
        // A nested map arrives wrapped in a QDBusArgument, which qdbus_cast unpacks.
        n.hints = qdbus_cast<QVariantMap>(args[6]);
        {
            // Taking the id and storing the entry under one lock keeps shown_ in id order,
            // starting at 1.
            std::lock_guard<std::mutex> guard(lock_);
            n.id = nextId_++;
            shown_.push_back(n);
        }
        connection.send(message.createReply(QVariant::fromValue(n.id)));
        return true;
    }
    return false;
}

bool ServeUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // AllEvents does not wait for events, so this pause keeps the loop from spinning.
        QThread::msleep(2);
    }
    return true;
}
