// SPDX-License-Identifier: MIT
// The published side of the rendezvous (see rendezvous.h): a published name
// listens on a socket of its own; the connections other copies make to it are
// served on the thread of the event loop, one line at a time.
#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/instance/internal/local_socket.h"
#include "platform/instance/internal/rendezvous_seam.h"
#include "platform/instance/internal/rendezvous_wire.h"
#include "platform/instance/rendezvous.h"

namespace {

using rendezvous::Listener;

// The longest request line a served connection buffers. The largest one a
// copy sends is a command line's files (bounded by the system's argument
// limit, and by what WM_COPYDATA's receiver reads) in base64; a connection
// that goes past this without a line end is dropped.
const size_t kLongestRequest = 8u << 20;
// What one wake-up of the event loop reads from a connection at most, so
// that a peer that writes without end cannot hold the thread.
const size_t kReadPerWakeUp = 1u << 20;
// A pause before accepting again after the system refused an accept (no
// descriptor left, no memory), instead of waking up at once for the same.
const int kAcceptPauseMs = 200;

// A published name's listening socket.
struct Publication {
    int fd = -1;
    std::string path;
    localsocket::BoundName name;
    QSocketNotifier* notifier = nullptr;
};

// A connection another copy made to a published name.
struct Served {
    Listener* listener = nullptr;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;      // bytes after the last line end
    bool serving = false;    // its requests are being handled (maybe in a nested loop)
    bool closeAsked = false; // to be closed once that is over
};

std::map<Listener*, std::unique_ptr<Publication>> s_published; // event loop's thread
std::vector<std::unique_ptr<Served>> s_served;                 // event loop's thread

bool SomeoneListens(const std::string& path) {
    int fd = localsocket::Connect(path, rendezvouswire::kConnectMs);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Hands a block another copy sent to the listener.
void DeliverCopyData(Listener* listener, const QByteArray& line) {
    QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() < 2 || parts.size() > 3)
        return;
    bool ok = false;
    ULONG_PTR kind = (ULONG_PTR)parts[1].toULongLong(&ok);
    if (!ok)
        return;
    QByteArray bytes = parts.size() == 3 ? QByteArray::fromBase64(parts[2]) : QByteArray();
    listener->copyDataArrived(kind, bytes.toStdString());
}

// Handles one request line (with its '\n'); false when it was no request.
bool Handle(Listener* listener, const QByteArray& line) {
    const QByteArray raise(rendezvouswire::kRaise);
    if (line == raise + '\n' || line.startsWith(raise + ' ')) {
        QByteArray token = line.mid(raise.size() + 1).trimmed();
        if (!rendezvouswire::UsableToken(token))
            token.clear();
        rendezvousseam::RaiseRequested(token.toStdString());
        listener->raiseRequested(token.toStdString());
        return true;
    }
    if (line.startsWith(rendezvouswire::kCopyData)) {
        DeliverCopyData(listener, line);
        return true;
    }
    return false;
}

void CloseServed(Served* served) {
    if (served->serving) {
        // Its handler is still on the stack (a request opened a nested
        // loop): it closes the connection when it returns.
        served->closeAsked = true;
        return;
    }
    served->notifier->setEnabled(false);
    served->notifier->deleteLater();
    close(served->fd);
    auto it =
        std::find_if(s_served.begin(), s_served.end(),
                     [served](const std::unique_ptr<Served>& s) { return s.get() == served; });
    if (it != s_served.end())
        s_served.erase(it);
}

// Serves the complete lines that arrived; false when the connection is to
// be closed (the peer ended or broke it, or sent too long a line).
bool ServeArrived(Served* served) {
    const size_t doneSize = sizeof rendezvouswire::kDone - 1;
    size_t taken = 0;
    for (;;) {
        char chunk[64 * 1024];
        ssize_t got = read(served->fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        if (got == 0)
            return false; // what came without a line end is no request
        // What was pending holds no line end: only the new bytes are looked at.
        qsizetype start = 0, end, from = served->pending.size();
        served->pending.append(chunk, (qsizetype)got);
        while ((end = served->pending.indexOf('\n', from)) >= 0) {
            QByteArray line = served->pending.mid(start, end + 1 - start);
            start = from = end + 1;
            if (Handle(served->listener, line) && send(served->fd, rendezvouswire::kDone, doneSize,
                                                       MSG_NOSIGNAL) != (ssize_t)doneSize)
                return false; // a peer that does not read its answers
            if (served->closeAsked)
                return false;
        }
        served->pending.remove(0, start);
        if ((size_t)served->pending.size() > kLongestRequest)
            return false;
        taken += (size_t)got;
        if (taken >= kReadPerWakeUp)
            return true; // the rest at the next wake-up
    }
}

void Serve(Listener* listener, int fd) {
    auto served = std::make_unique<Served>();
    served->listener = listener;
    served->fd = fd;
    served->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    Served* raw = served.get();
    QObject::connect(raw->notifier, &QSocketNotifier::activated, raw->notifier, [raw] {
        // No second wake-up while a request is handled: it may open a
        // nested loop.
        raw->notifier->setEnabled(false);
        raw->serving = true;
        bool keep = ServeArrived(raw);
        raw->serving = false;
        if (keep && !raw->closeAsked)
            raw->notifier->setEnabled(true);
        else
            CloseServed(raw);
    });
    s_served.push_back(std::move(served));
}

void AcceptWaiting(Listener* listener, Publication* publication) {
    for (;;) {
        int fd = localsocket::Accept(publication->fd);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if (errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: try again shortly.
            QSocketNotifier* notifier = publication->notifier;
            notifier->setEnabled(false);
            QTimer::singleShot(kAcceptPauseMs, notifier,
                               [notifier] { notifier->setEnabled(true); });
            return;
        }
        if (localsocket::PeerIsThisUser(fd))
            Serve(listener, fd);
        else
            close(fd);
    }
}

} // namespace

namespace rendezvous {

void Publish(Listener* listener, const std::wstring& className, const std::wstring& title) {
    Withdraw(listener);
    if (title.empty())
        return;
    std::string path = rendezvouswire::AddressOf(className, title);
    if (path.empty())
        return;
    int fd = localsocket::Listen(path);
    if (fd < 0 && errno == EADDRINUSE && !SomeoneListens(path)) {
        // A copy that ended without withdrawing left its name behind.
        unlink(path.c_str());
        fd = localsocket::Listen(path);
    }
    if (fd < 0)
        return;
    auto publication = std::make_unique<Publication>();
    publication->fd = fd;
    publication->path = path;
    localsocket::NameOf(path, &publication->name);
    publication->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    Publication* raw = publication.get();
    QObject::connect(raw->notifier, &QSocketNotifier::activated, raw->notifier,
                     [listener, raw] { AcceptWaiting(listener, raw); });
    s_published[listener] = std::move(publication);
}

void Withdraw(Listener* listener) {
    auto it = s_published.find(listener);
    if (it == s_published.end())
        return;
    std::unique_ptr<Publication> publication = std::move(it->second);
    s_published.erase(it);
    // The name goes with the listener, unless another copy has put its own
    // at the same path since.
    localsocket::BoundName now;
    if (localsocket::NameOf(publication->path, &now) &&
        localsocket::SameName(now, publication->name))
        unlink(publication->path.c_str());
    delete publication->notifier; // never called from its own wake-up
    close(publication->fd);
    // The connections to the name end with it.
    std::vector<Served*> ending;
    for (const std::unique_ptr<Served>& served : s_served)
        if (served->listener == listener)
            ending.push_back(served.get());
    for (Served* served : ending)
        CloseServed(served);
}

} // namespace rendezvous
