// SPDX-License-Identifier: MIT
// The per-user rendezvous of top-level windows (see internal/rendezvous.h).
// A published window listens on a socket of its own; the connections other
// copies make to it are served on the UI thread, one line at a time.
#include <QByteArray>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/fs/host_dirs.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/instance/internal/local_socket.h"
#include "platform/instance/rendezvous.h"
#include "platform/instance/internal/rendezvous_seam.h"
#include "platform/window/internal/window_object.h"

namespace {

// "raise\n", or "raise <activation token>\n".
const char kRaise[] = "raise";
// "copy <dwData> <base64 bytes>\n": a WM_COPYDATA for the published window.
const char kCopyData[] = "copy ";
const char kDone[] = "ok\n";
const int kConnectMs = 1000;
// The longest request line a served connection buffers. The largest one a
// copy sends is a command line's files (bounded by the system's argument
// limit, and by what WM_COPYDATA's receiver reads) in base64; a connection
// that goes past this without a line end is dropped.
const size_t kLongestRequest = 8u << 20;
// What one wake-up of the UI thread reads from a connection at most, so
// that a peer that writes without end cannot hold the thread.
const size_t kReadPerWakeUp = 1u << 20;
// A pause before accepting again after the system refused an accept (no
// descriptor left, no memory), instead of waking up at once for the same.
const int kAcceptPauseMs = 200;

// A window of another process, as FindWindowW hands it out.
class RemoteWindow : public WindowObject {
  public:
    RemoteWindow(const std::wstring& className, const std::wstring& title, std::string path)
        : WindowObject(className, nullptr, 0, WS_VISIBLE, 0), path_(std::move(path)) {
        WindowObject::applyText(title);
    }
    const std::string& path() const { return path_; }

    bool handleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
        if (message != WM_COPYDATA)
            return false;
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        *result = data && rendezvous::CopyDataToRemote(handle(), *data) ? TRUE : FALSE;
        return true;
    }

  private:
    std::string path_;
};

// A published window's listening socket.
struct Publication {
    int fd = -1;
    std::string path;
    localsocket::BoundName name;
    QSocketNotifier* notifier = nullptr;
};

// A connection another copy made to a published window.
struct Served {
    HWND window = nullptr;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;      // bytes after the last line end
    bool serving = false;    // its requests are being handled (maybe in a nested loop)
    bool closeAsked = false; // to be closed once that is over
};

std::map<HWND, std::unique_ptr<Publication>> s_published; // UI thread
std::vector<std::unique_ptr<Served>> s_served;            // UI thread
std::map<std::string, HWND> s_remotes;                    // UI thread

// A token is the compositor's opaque text; one that could not travel in the
// line (a space, a control, far too long) is not handed on.
bool UsableToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > 1024)
        return false;
    for (char c : token)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

// Empty when this user has no directory that others cannot reach: then
// nothing is published and nothing found.
std::string PathFor(const std::wstring& className, const std::wstring& title) {
    std::string dir = UserRuntimeDirectory();
    if (dir.empty())
        return {};
    QByteArray key = QString::fromStdWString(className).toLower().toUtf8() + '\x1f' +
                     QString::fromStdWString(title).toUtf8();
    QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20);
    return dir + "/zaprel-win-" + std::to_string(getuid()) + "-" + hash.toStdString();
}

// A connection to the socket at `path` whose listener runs as this user, or
// -1. The directory is the user's own, yet a check at each end costs little:
// a process of another user is no copy of ours, and a copy of ours takes
// nothing from theirs.
int ConnectToOwn(const std::string& path) {
    int fd = localsocket::Connect(path, kConnectMs);
    if (fd >= 0 && !localsocket::PeerIsThisUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SomeoneListens(const std::string& path) {
    int fd = localsocket::Connect(path, kConnectMs);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Hands a block another copy sent to the window, as WM_COPYDATA.
void DeliverCopyData(HWND window, const QByteArray& line) {
    QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() < 2 || parts.size() > 3 || !WindowOnUiThread(window))
        return;
    bool ok = false;
    ULONG_PTR kind = (ULONG_PTR)parts[1].toULongLong(&ok);
    if (!ok)
        return;
    QByteArray bytes = parts.size() == 3 ? QByteArray::fromBase64(parts[2]) : QByteArray();
    COPYDATASTRUCT data = {};
    data.dwData = kind;
    data.cbData = (DWORD)bytes.size();
    data.lpData = bytes.isEmpty() ? nullptr : bytes.data();
    SendMessageW(window, WM_COPYDATA, 0, (LPARAM)&data);
}

// Handles one request line (with its '\n'); false when it was no request.
bool Handle(HWND window, const QByteArray& line) {
    if (line == QByteArray(kRaise) + '\n' || line.startsWith(QByteArray(kRaise) + ' ')) {
        QByteArray token = line.mid(sizeof kRaise).trimmed();
        if (!UsableToken(token))
            token.clear();
        rendezvousseam::RaiseRequested(token.toStdString());
        DeviceScreen::Instance()->bringToFront(QString::fromLatin1(token));
        return true;
    }
    if (line.startsWith(kCopyData)) {
        DeliverCopyData(window, line);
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
            if (Handle(served->window, line) &&
                send(served->fd, kDone, sizeof kDone - 1, MSG_NOSIGNAL) != sizeof kDone - 1)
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

void Serve(HWND window, int fd) {
    auto served = std::make_unique<Served>();
    served->window = window;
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

void AcceptWaiting(HWND window, Publication* publication) {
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
            Serve(window, fd);
        else
            close(fd);
    }
}

} // namespace

namespace rendezvous {

void Publish(HWND window, const std::wstring& className, const std::wstring& title) {
    Withdraw(window);
    if (title.empty())
        return;
    std::string path = PathFor(className, title);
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
                     [window, raw] { AcceptWaiting(window, raw); });
    s_published[window] = std::move(publication);
}

void Withdraw(HWND window) {
    auto it = s_published.find(window);
    if (it == s_published.end())
        return;
    std::unique_ptr<Publication> publication = std::move(it->second);
    s_published.erase(it);
    // The name goes with the window, unless another copy has put its own
    // at the same path since.
    localsocket::BoundName now;
    if (localsocket::NameOf(publication->path, &now) &&
        localsocket::SameName(now, publication->name))
        unlink(publication->path.c_str());
    delete publication->notifier; // never called from its own wake-up
    close(publication->fd);
    // The connections to the window end with it.
    std::vector<Served*> ending;
    for (const std::unique_ptr<Served>& served : s_served)
        if (served->window == window)
            ending.push_back(served.get());
    for (Served* served : ending)
        CloseServed(served);
}

HWND FindRemote(const std::wstring& className, const std::wstring& title) {
    if (title.empty())
        return nullptr;
    std::string path = PathFor(className, title);
    if (path.empty())
        return nullptr;
    // A name nobody answers on is left alone: the copy that publishes next
    // replaces it (Publish). Removing it here could take away the name of a
    // copy that publishes just now.
    int fd = ConnectToOwn(path);
    if (fd < 0)
        return nullptr;
    close(fd);
    auto it = s_remotes.find(path);
    if (it != s_remotes.end() && WindowOnUiThread(it->second))
        return it->second;
    auto* remote = new RemoteWindow(className, title, path);
    s_remotes[path] = remote->handle();
    return remote->handle();
}

namespace {

// Sends one request line to a remote window and waits for its answer, so
// that the request is served before this copy ends.
bool Request(HWND window, const QByteArray& line) {
    auto* remote = dynamic_cast<RemoteWindow*>(WindowOnUiThread(window));
    if (!remote)
        return false;
    int fd = ConnectToOwn(remote->path());
    if (fd < 0)
        return false;
    std::string answer;
    bool done = localsocket::WriteAll(fd, line.constData(), (size_t)line.size()) &&
                localsocket::ReadLine(fd, &answer, sizeof kDone - 1) && answer == kDone;
    close(fd);
    return done;
}

} // namespace

bool RaiseRemote(HWND window) {
    // The compositor gave this copy a token for its own first window; that
    // window is the other copy's. The token is used once: forget it.
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    QByteArray line = kRaise;
    if (UsableToken(token))
        line += ' ' + token;
    return Request(window, line + '\n');
}

bool CopyDataToRemote(HWND window, const COPYDATASTRUCT& data) {
    if (data.cbData > 0 && !data.lpData)
        return false;
    QByteArray line = kCopyData + QByteArray::number((qulonglong)data.dwData);
    if (data.cbData > 0)
        line +=
            ' ' +
            QByteArray(static_cast<const char*>(data.lpData), (qsizetype)data.cbData).toBase64();
    return Request(window, line + '\n');
}

} // namespace rendezvous
