// SPDX-License-Identifier: MIT
// The desktop service's own thread: it gathers ended receives into batches and
// speaks to the notification server and the file manager over the session
// bus, always asynchronously.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <map>
#include <vector>

#include "platform/desktop/receive_notice.h"

class QDBusPendingCallWatcher;

class Notifier : public QObject {
    Q_OBJECT

  public:
    // The notifier, its thread started on first use. Any thread.
    static Notifier* Instance();

    // Queues an ended receive; returns at once. Any thread.
    void post(const ReceiveNotice& notice);

  private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

  private:
    Notifier();
    void add(const ReceiveNotice& notice);
    void flush();
    void connectToBus();
    void askCapabilities(std::vector<ReceiveNotice> batch);
    void notify(const std::vector<ReceiveNotice>& batch);

    struct Shown {
        QString directory;
        QStringList files; // whole files to select in the file manager
        QString single;    // the one whole file of a batch of one, for "Open"
    };

    QTimer* batchTimer_ = nullptr;
    qint64 batchStart_ = 0;
    std::vector<ReceiveNotice> batch_;
    bool busTried_ = false;
    bool busConnected_ = false;
    bool capabilitiesKnown_ = false;
    bool markup_ = false;
    bool actions_ = false;
    std::map<uint, Shown> shown_;
};
