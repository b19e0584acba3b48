// SPDX-License-Identifier: MIT
// The texts of receive notifications.
#include <QDir>
#include <QLocale>

#include "platform/desktop/receive_notice.h"

namespace {

// A summary names a few files and counts the rest.
const int kNamesListed = 5;

// Called on a finished body, so names, reasons and directories are escaped together with the fixed
// words; the line breaks pass through unchanged. Summaries are not passed through it.
QString Plain(const QString& text, bool markup) {
    return markup ? text.toHtmlEscaped() : text;
}

QString ShownDirectory(const QString& directory) {
    return QDir::toNativeSeparators(directory);
}

QString ReceivedBody(const ReceiveNotice& n, bool markup) {
    // Giving arg all three texts at once fills the markers in a single pass, so a file name that
    // itself holds "%2" or "%3" is shown as it is.
    return Plain(QStringLiteral("%1, %2\nin %3")
                     .arg(n.name, SizeText(n.arrived), ShownDirectory(n.directory)),
                 markup);
}

QString NotReceivedBody(const ReceiveNotice& n, bool markup) {
    if (!n.reason.isEmpty())
        return Plain(QStringLiteral("%1\n%2").arg(n.name, n.reason), markup);
    return Plain(
        QStringLiteral("%1\n%2 of %3 bytes arrived").arg(n.name).arg(n.arrived).arg(n.declared),
        markup);
}

QString CountText(qsizetype count, const char* one, const char* many) {
    return count == 1 ? QString::fromLatin1(one)
                      : QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(many));
}

} // namespace

QString SizeText(quint64 bytes) {
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    // The C locale keeps the decimal point the same whatever the user's language. The traditional
    // format divides by 1024 but writes the short units, so 1536 bytes reads as 1.5 kB.
    return QLocale::c().formattedDataSize((qint64)bytes, 1, QLocale::DataSizeTraditionalFormat);
}

NoticeText TextOfNotices(const std::vector<ReceiveNotice>& notices, bool markup) {
    NoticeText text;
    if (notices.empty())
        return text;
    if (notices.size() == 1) {
        const ReceiveNotice& n = notices.front();
        text.summary =
            n.complete ? QStringLiteral("File received") : QStringLiteral("File not received");
        text.body = n.complete ? ReceivedBody(n, markup) : NotReceivedBody(n, markup);
        text.category =
            n.complete ? QStringLiteral("transfer.complete") : QStringLiteral("transfer.error");
        return text;
    }

    QStringList names;
    qsizetype received = 0;
    for (const ReceiveNotice& n : notices) {
        if (n.complete)
            ++received;
        // Names are taken in batch order, failed files among them, until the limit is reached.
        // Seven notices list five names, and the two left over become "and 2 more".
        if (names.size() < kNamesListed)
            names << n.name;
    }
    qsizetype failed = (qsizetype)notices.size() - received;
    qsizetype unlisted = (qsizetype)notices.size() - names.size();

    QStringList lines;
    // A mixed batch puts the successes in the summary and the failures in the first body line: one
    // received and two failed gives "1 file received" above "2 files not received".
    if (received > 0) {
        // Beside failures even one success is counted, so neither reads as all.
        text.summary = failed == 0 ? CountText(received, "File received", "files received")
                                   : QStringLiteral("%1 %2").arg(received).arg(
                                         received == 1 ? "file received" : "files received");
        if (failed > 0)
            lines << QStringLiteral("%1 %2").arg(failed).arg(failed == 1 ? "file not received"
                                                                         : "files not received");
    } else {
        text.summary = CountText(failed, "File not received", "files not received");
    }
    QString listed = names.join(QStringLiteral(", "));
    if (unlisted > 0)
        listed += QStringLiteral(" and %1 more").arg(unlisted);
    lines << listed;
    // One directory stands for the whole batch: that of the last notice.
    lines << QStringLiteral("in %1").arg(ShownDirectory(notices.back().directory));
    text.body = Plain(lines.join(QLatin1Char('\n')), markup);
    // A single failure is enough to give the whole batch the error category.
    text.category =
        failed == 0 ? QStringLiteral("transfer.complete") : QStringLiteral("transfer.error");
    return text;
}
