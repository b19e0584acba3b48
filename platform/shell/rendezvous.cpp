// SPDX-License-Identifier: MIT
// The per-user rendezvous of top-level windows (see internal/rendezvous.h).
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/fs/host_dirs.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/rendezvous.h"
#include "platform/shell/internal/rendezvous_seam.h"
#include "platform/window/internal/window_object.h"

namespace {

// "raise\n", or "raise <activation token>\n".
const char kRaise[] = "raise";
// "copy <dwData> <base64 bytes>\n": a WM_COPYDATA for the published window.
const char kCopyData[] = "copy ";
const char kDone[] = "ok\n";
const int kConnectMs = 1000;

// A window of another process, as FindWindowW hands it out.
class RemoteWindow : public WindowObject {
  public:
    RemoteWindow(const std::wstring& className, const std::wstring& title, QString name)
        : WindowObject(className, nullptr, 0, WS_VISIBLE, 0), name_(std::move(name)) {
        WindowObject::applyText(title);
    }
    const QString& name() const { return name_; }

    bool handleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
        if (message != WM_COPYDATA)
            return false;
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        *result = data && rendezvous::CopyDataToRemote(handle(), *data) ? TRUE : FALSE;
        return true;
    }

  private:
    QString name_;
};

std::map<HWND, QLocalServer*> s_published; // UI thread
std::map<QString, HWND> s_remotes;         // UI thread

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
QString RuntimeDirectory() {
    return QString::fromStdString(UserRuntimeDirectory());
}

QString NameFor(const std::wstring& className, const std::wstring& title) {
    QString dir = RuntimeDirectory();
    if (dir.isEmpty())
        return {};
    QByteArray key = QString::fromStdWString(className).toLower().toUtf8() + '\x1f' +
                     QString::fromStdWString(title).toUtf8();
    QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20);
    return dir + QStringLiteral("/zaprel-win-%1-").arg(getuid()) + QString::fromLatin1(hash);
}

// The process at the other end runs as this user. The directory is the
// user's own, yet a check at each end costs little: a process of another
// user is no copy of ours, and a copy of ours takes nothing from theirs.
bool SameUserPeer(const QLocalSocket& socket) {
    ucred peer = {};
    socklen_t length = sizeof peer;
    int fd = (int)socket.socketDescriptor();
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == getuid();
}

bool SomeoneListens(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(kConnectMs);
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

void Serve(HWND window, QLocalSocket* socket) {
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [window, socket] {
        while (socket->canReadLine()) {
            QByteArray line = socket->readLine();
            if (line == QByteArray(kRaise) + '\n' || line.startsWith(QByteArray(kRaise) + ' ')) {
                QByteArray token = line.mid(sizeof kRaise).trimmed();
                if (!UsableToken(token))
                    token.clear();
                rendezvousseam::RaiseRequested(token.toStdString());
                DeviceScreen::Instance()->bringToFront(QString::fromLatin1(token));
            } else if (line.startsWith(kCopyData)) {
                DeliverCopyData(window, line);
            } else {
                continue;
            }
            socket->write(kDone);
            socket->flush();
        }
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace

namespace rendezvous {

void Publish(HWND window, const std::wstring& className, const std::wstring& title) {
    Withdraw(window);
    if (title.empty())
        return;
    QString name = NameFor(className, title);
    if (name.isEmpty())
        return;
    auto* server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name) && server->serverError() == QAbstractSocket::AddressInUseError &&
        !SomeoneListens(name)) {
        // A copy that ended without withdrawing left its name behind.
        QLocalServer::removeServer(name);
        server->listen(name);
    }
    if (!server->isListening()) {
        delete server;
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [window, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (SameUserPeer(*socket))
                Serve(window, socket);
            else
                socket->deleteLater();
        }
    });
    s_published[window] = server;
}

void Withdraw(HWND window) {
    auto it = s_published.find(window);
    if (it == s_published.end())
        return;
    it->second->close(); // removes the name
    delete it->second;
    s_published.erase(it);
}

HWND FindRemote(const std::wstring& className, const std::wstring& title) {
    if (title.empty())
        return nullptr;
    QString name = NameFor(className, title);
    if (name.isEmpty())
        return nullptr;
    QLocalSocket probe;
    probe.connectToServer(name);
    // A name nobody answers on is left alone: the copy that publishes next
    // replaces it (Publish). Removing it here could take away the name of a
    // copy that publishes just now.
    if (!probe.waitForConnected(kConnectMs))
        return nullptr;
    bool ours = SameUserPeer(probe);
    probe.disconnectFromServer();
    if (!ours)
        return nullptr;
    auto it = s_remotes.find(name);
    if (it != s_remotes.end() && WindowOnUiThread(it->second))
        return it->second;
    auto* remote = new RemoteWindow(className, title, name);
    s_remotes[name] = remote->handle();
    return remote->handle();
}

namespace {

// Sends one request line to a remote window and waits for its answer, so
// that the request is served before this copy ends.
bool Request(HWND window, const QByteArray& line) {
    auto* remote = dynamic_cast<RemoteWindow*>(WindowOnUiThread(window));
    if (!remote)
        return false;
    QLocalSocket socket;
    socket.connectToServer(remote->name());
    if (!socket.waitForConnected(kConnectMs) || !SameUserPeer(socket))
        return false;
    socket.write(line);
    if (!socket.waitForBytesWritten(kConnectMs))
        return false;
    // Wait for the answer, so that the request is served before this copy ends.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kConnectMs))
            return false;
    }
    return socket.readLine() == kDone;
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
