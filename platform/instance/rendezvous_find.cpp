// SPDX-License-Identifier: MIT
// The asking side of the rendezvous (see rendezvous.h): finding another copy's
// name and sending it a request.
#include <QByteArray>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/instance/internal/local_socket.h"
#include "platform/instance/internal/rendezvous_wire.h"
#include "platform/instance/rendezvous.h"

namespace {

// Sends one request line and waits for its answer, so that the request is
// served before this copy ends.
bool Request(const std::string& address, const QByteArray& line) {
    int fd = rendezvouswire::ConnectToOwn(address);
    if (fd < 0)
        return false;
    std::string answer;
    const std::string done = rendezvouswire::kDone;
    // A send that makes no progress within the connection's limit fails.
    bool served = descriptors::SendAll(fd, line.constData(), (size_t)line.size()) &&
                  localsocket::ReadLine(fd, &answer, done.size()) && answer == done;
    descriptors::Release(fd);
    return served;
}

} // namespace

namespace rendezvous {

std::string Find(const std::wstring& className, const std::wstring& title) {
    if (title.empty())
        return {};
    std::string address = rendezvouswire::AddressOf(className, title);
    if (address.empty())
        return {};
    // A name nobody answers on is left alone: the copy that publishes next
    // replaces it (Publish). Removing it here could take away the name of a
    // copy that publishes just now.
    int fd = rendezvouswire::ConnectToOwn(address);
    if (fd < 0)
        return {};
    descriptors::Release(fd);
    return address;
}

bool Raise(const std::string& address) {
    // The launcher gave this copy its tokens for its own first window; that
    // window is the other copy's.
    const LaunchTokens launch = PendingLaunchTokens();
    const QByteArray token = QByteArray::fromStdString(launch.activationToken);
    const QByteArray startupId = QByteArray::fromStdString(launch.startupId);
    QByteArray lines;
    if (rendezvouswire::UsableStartupId(startupId))
        lines += rendezvouswire::kStartupId + startupId.toBase64() + '\n';
    lines += rendezvouswire::kRaise;
    if (rendezvouswire::UsableToken(token))
        lines += ' ' + token;
    lines += '\n';

    int fd = rendezvouswire::ConnectToOwn(address);
    if (fd < 0)
        return false;
    // "ok" alone from a copy that took no startup ID; the answers may arrive
    // in one read or byte by byte.
    const std::string done = rendezvouswire::kDone;
    const std::string takenThenDone = rendezvouswire::kStartupIdTaken + done;
    std::string answer;
    // A send that makes no progress within the connection's limit fails.
    bool served = descriptors::SendAll(fd, lines.constData(), (size_t)lines.size());
    while (served && answer != done && answer != takenThenDone)
        served = (done.starts_with(answer) || takenThenDone.starts_with(answer)) &&
                 localsocket::ReadMore(fd, &answer, takenThenDone.size());
    descriptors::Release(fd);
    if (!served)
        return false;
    ForgetActivationToken();
    if (answer == takenThenDone)
        ForgetStartupId();
    return true;
}

bool CopyData(const std::string& address, ULONG_PTR kind, const void* bytes, size_t size) {
    if (size > 0 && !bytes)
        return false;
    QByteArray line = rendezvouswire::kCopyData + QByteArray::number((qulonglong)kind);
    if (size > 0)
        line += ' ' + QByteArray(static_cast<const char*>(bytes), (qsizetype)size).toBase64();
    return Request(address, line + '\n');
}

} // namespace rendezvous
