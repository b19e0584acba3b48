// SPDX-License-Identifier: MIT
// The published side of the rendezvous (see rendezvous.h): a published name
// listens on a socket of its own; the connections other copies make to it are
// served on the thread of the event loop, one line at a time, within the
// limits of internal/rendezvous_seam.h.
#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/base/descriptor.h"
#include "platform/instance/internal/local_socket.h"
#include "platform/instance/internal/rendezvous_seam.h"
#include "platform/instance/internal/rendezvous_wire.h"
#include "platform/instance/rendezvous.h"

namespace {

using rendezvous::Listener;
using rendezvousseam::Limits;
using Clock = std::chrono::steady_clock;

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
    bool paused = false; // after the system refused an accept
};

// A connection another copy made to a published name.
struct Served {
    Listener* listener = nullptr;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr; // runs out when the request under way is due
    Clock::time_point due;
    QByteArray pending;      // bytes after the last line end
    QByteArray startupId;    // handed over for the next raise
    bool serving = false;    // its requests are being handled (maybe in a nested loop)
    bool closeAsked = false; // to be closed once that is over
};

// All on the event loop's thread.
std::map<Listener*, std::unique_ptr<Publication>> s_published;
std::vector<std::unique_ptr<Served>> s_served;
size_t s_heldBytes = 0; // the pending bytes of every served connection

// Connections are accepted while fewer than the limit are served; the others
// wait in the system's queue of each name.
void UpdateAccepting() {
    const bool room = s_served.size() < rendezvousseam::CurrentLimits().clients;
    for (const auto& [listener, publication] : s_published)
        publication->notifier->setEnabled(room && !publication->paused);
}

bool SomeoneListens(const std::string& path) {
    int fd = localsocket::Connect(path, rendezvouswire::kConnectMs);
    if (fd < 0)
        return false;
    descriptors::Release(fd);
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

// Handles one request line (with its '\n'); what it is answered, nothing when
// it was no request.
const char* Handle(Served* served, const QByteArray& line) {
    const QByteArray raise(rendezvouswire::kRaise);
    if (line == raise + '\n' || line.startsWith(raise + ' ')) {
        QByteArray token = line.mid(raise.size() + 1).trimmed();
        if (!rendezvouswire::UsableToken(token))
            token.clear();
        const LaunchTokens launch = {token.toStdString(), served->startupId.toStdString()};
        served->startupId.clear();
        rendezvousseam::RaiseRequested(launch);
        served->listener->raiseRequested(launch);
        return rendezvouswire::kDone;
    }
    if (line.startsWith(rendezvouswire::kStartupId)) {
        // Kept for the raise that follows, which ends the launch.
        QByteArray startupId =
            QByteArray::fromBase64(line.mid(sizeof rendezvouswire::kStartupId - 1).trimmed());
        served->startupId = rendezvouswire::UsableStartupId(startupId) ? startupId : QByteArray();
        return rendezvouswire::kStartupIdTaken;
    }
    if (line.startsWith(rendezvouswire::kCopyData)) {
        DeliverCopyData(served->listener, line);
        return rendezvouswire::kDone;
    }
    return nullptr;
}

void CloseServed(Served* served) {
    if (served->serving) {
        // Its handler is still on the stack (a request opened a nested
        // loop): it closes the connection when it returns.
        served->closeAsked = true;
        return;
    }
    served->deadline->stop();
    served->notifier->setEnabled(false);
    // The deadline goes with it; it may be the one calling.
    served->notifier->deleteLater();
    descriptors::Release(served->fd);
    s_heldBytes -= (size_t)served->pending.size();
    auto it =
        std::find_if(s_served.begin(), s_served.end(),
                     [served](const std::unique_ptr<Served>& s) { return s.get() == served; });
    if (it != s_served.end())
        s_served.erase(it);
    UpdateAccepting();
}

// Keeps what follows the served lines, in no more room than it needs.
void KeepPending(Served* served, qsizetype servedBytes) {
    served->pending.remove(0, servedBytes);
    s_heldBytes -= (size_t)servedBytes;
    if (served->pending.isEmpty())
        served->pending = QByteArray();
    else if (served->pending.capacity() > 2 * served->pending.size() + 64 * 1024)
        served->pending.squeeze();
}

// Serves the complete lines that arrived; false when the connection is to
// be closed (the peer ended or broke it, or went past a limit). `answered`
// tells whether a request was answered.
bool ServeArrived(Served* served, const Limits& limits, bool* answered) {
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
        s_heldBytes += (size_t)got;
        while ((end = served->pending.indexOf('\n', from)) >= 0) {
            QByteArray line = served->pending.mid(start, end + 1 - start);
            start = from = end + 1;
            if (const char* answer = Handle(served, line)) {
                *answered = true;
                const size_t size = std::strlen(answer);
                if (send(served->fd, answer, size, MSG_NOSIGNAL) != (ssize_t)size)
                    return false; // a peer that does not read its answers
            }
            if (served->closeAsked)
                return false;
        }
        KeepPending(served, start);
        if ((size_t)served->pending.size() > limits.longestRequest ||
            s_heldBytes > limits.heldBytes)
            return false;
        taken += (size_t)got;
        if (taken >= kReadPerWakeUp)
            return true; // the rest at the next wake-up
    }
}

// Handles what arrived on a connection, and gives it the time left for its
// next request.
void Wake(Served* served) {
    // No second wake-up while a request is handled, and no deadline: a
    // request may open a nested loop.
    served->notifier->setEnabled(false);
    served->deadline->stop();
    served->serving = true;
    const Limits limits = rendezvousseam::CurrentLimits();
    bool answered = false;
    bool keep = ServeArrived(served, limits, &answered);
    served->serving = false;
    const Clock::time_point now = Clock::now();
    if (answered)
        served->due = now + std::chrono::milliseconds(limits.requestMs);
    if (!keep || served->closeAsked || served->due <= now) {
        CloseServed(served);
        return;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(served->due - now);
    served->deadline->start((int)left.count());
    served->notifier->setEnabled(true);
}

void Serve(Listener* listener, int fd, const Limits& limits) {
    auto served = std::make_unique<Served>();
    served->listener = listener;
    served->fd = fd;
    served->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    served->deadline = new QTimer(served->notifier);
    served->deadline->setSingleShot(true);
    served->due = Clock::now() + std::chrono::milliseconds(limits.requestMs);
    Served* raw = served.get();
    QObject::connect(raw->notifier, &QSocketNotifier::activated, raw->notifier,
                     [raw] { Wake(raw); });
    QObject::connect(raw->deadline, &QTimer::timeout, raw->notifier, [raw] { CloseServed(raw); });
    raw->deadline->start(limits.requestMs);
    s_served.push_back(std::move(served));
}

void AcceptWaiting(Listener* listener, Publication* publication) {
    const Limits limits = rendezvousseam::CurrentLimits();
    while (s_served.size() < limits.clients) {
        int fd = localsocket::Accept(publication->fd);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if (errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: try again shortly.
            publication->paused = true;
            QTimer::singleShot(kAcceptPauseMs, publication->notifier, [publication] {
                publication->paused = false;
                UpdateAccepting();
            });
            break;
        }
        if (localsocket::PeerIsThisUser(fd))
            Serve(listener, fd, limits);
        else
            descriptors::Release(fd);
    }
    // At the limit, or paused: the rest wait in the system's queue.
    UpdateAccepting();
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
        // A copy that ended without withdrawing left its name behind. Should
        // it not go, the listen below fails as the first did.
        unlink(path.c_str());
        fd = localsocket::Listen(path);
    }
    if (fd < 0)
        return;
    auto publication = std::make_unique<Publication>();
    publication->fd = fd;
    publication->path = path;
    // Unread, the name stays unknown and is left behind at Withdraw, where
    // the copy that publishes next replaces it.
    localsocket::NameOf(path, &publication->name);
    publication->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    Publication* raw = publication.get();
    QObject::connect(raw->notifier, &QSocketNotifier::activated, raw->notifier,
                     [listener, raw] { AcceptWaiting(listener, raw); });
    s_published[listener] = std::move(publication);
    UpdateAccepting();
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
        unlink(publication->path.c_str()); // left behind, the next copy replaces it
    delete publication->notifier;          // never called from its own wake-up
    descriptors::Release(publication->fd);
    // The connections to the name end with it.
    std::vector<Served*> ending;
    for (const std::unique_ptr<Served>& served : s_served)
        if (served->listener == listener)
            ending.push_back(served.get());
    for (Served* served : ending)
        CloseServed(served);
}

} // namespace rendezvous
