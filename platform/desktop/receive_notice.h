// SPDX-License-Identifier: MIT
// Ended receives as the desktop service keeps them, and the texts that tell
// the user about them.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct ReceiveNotice {
    bool complete = false;
    QString file;      // host path of the file
    QString name;      // its final component
    QString directory; // the directory it is in
    quint64 declared = 0;
    quint64 arrived = 0;
    QString reason; // why it was not received; empty when the bytes tell
};

struct NoticeText {
    QString summary;
    QString body;
    QString category; // the notification category hint
};

// The summary and body of one notification for a batch of ended receives
// (never empty). `markup`: the server reads the body as markup, so names are
// escaped.
NoticeText TextOfNotices(const std::vector<ReceiveNotice>& notices, bool markup);

// A size as people read it ("700 bytes", "1.2 MB").
QString SizeText(quint64 bytes);
