// SPDX-License-Identifier: MIT
// A private session bus for a test, and a stand-in notification server on it.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

// A dbus-daemon of the test's own, with no activatable services, made the
// process's session bus (DBUS_SESSION_BUS_ADDRESS) before anything connects.
class PrivateSessionBus {
  public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    bool running() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // Whether dbus-daemon is on PATH at all (a packager's minimal build may
    // lack it).
    static bool DaemonInstalled();

  private:
    QProcess daemon_;
    QString address_;
};

struct ShownNotification {
    uint id = 0;
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

// org.freedesktop.Notifications on its own connection to the bus. Its calls
// are served by the event loop of the thread that created it.
class StandInNotifications : public QDBusVirtualObject {
  public:
    explicit StandInNotifications(const QString& address, bool markup = false);
    ~StandInNotifications() override;
    bool registered() const { return registered_; }

    std::vector<ShownNotification> shown();
    // The notifications the program took back (CloseNotification), in order.
    std::vector<uint> closed();
    // Sends ActionInvoked as the server does when the user picks an action.
    void invokeAction(uint id, const QString& action);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return QString(); }

  private:
    QDBusConnection connection_;
    bool markup_;
    bool registered_ = false;
    std::mutex lock_;
    std::vector<ShownNotification> shown_;
    std::vector<uint> closed_;
    uint nextId_ = 1;
};

// Serves this thread's events until `condition` holds; false on timeout.
bool ServeUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Skips the test when dbus-daemon is not installed, or fails it where every
// tool must be there (ZAPREL_REQUIRE_TOOLS set, as CI does); fails it when
// the daemon is there but did not start.
#define REQUIRE_SESSION_BUS(bus)                                                                   \
    do {                                                                                           \
        if (!PrivateSessionBus::DaemonInstalled()) {                                               \
            if (std::getenv("ZAPREL_REQUIRE_TOOLS"))                                               \
                FAIL() << "dbus-daemon is not installed (package dbus-daemon)";                    \
            GTEST_SKIP() << "needs dbus-daemon (package dbus-daemon), which is not installed";     \
        }                                                                                          \
        ASSERT_TRUE((bus).running()) << "dbus-daemon did not start";                               \
    } while (0)
