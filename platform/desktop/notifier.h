// SPDX-License-Identifier: MIT
// The desktop service's own thread: it gathers ended receives into batches and
// speaks to the notification server and the file manager over the session
// bus, always asynchronously.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

#include "platform/desktop/receive_notice.h"
#include "platform/window/windows.h"

class QDBusPendingCallWatcher;

class Notifier : public QObject {
    Q_OBJECT

  public:
    // The notifier, its thread started on first use. Any thread.
    static Notifier* Instance();

    // Queues an ended receive; returns at once. Any thread.
    void post(const ReceiveNotice& notice);

    // A question of a question box: shown at once, with its two answers,
    // until withdrawn. Any thread; returns at once.
    struct Question {
        HQUESTIONBOX box = nullptr;
        QString summary, body, yes, no;
    };
    void ask(const Question& question);
    void withdraw(HQUESTIONBOX box);

  private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

  private:
    Notifier();
    void add(const ReceiveNotice& notice);
    void flush();
    void connectToBus();
    // Runs `then` once the server's capabilities are known, or `otherwise`
    // when there is no server to ask.
    void withCapabilities(std::function<void()> then, std::function<void()> otherwise);
    void notify(const std::vector<ReceiveNotice>& batch);
    void notifyQuestion(const Question& question);
    void closeNotification(uint id);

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
    // Questions asked, by box: the notification's id once the server has
    // told it (0 until then).
    std::map<HQUESTIONBOX, uint> questions_;
};
