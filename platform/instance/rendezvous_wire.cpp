// SPDX-License-Identifier: MIT
// Addresses and tokens of the rendezvous (see internal/rendezvous_wire.h).
#include <QCryptographicHash>
#include <QString>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/fs/host_dirs.h"
#include "platform/instance/internal/local_socket.h"
#include "platform/instance/internal/rendezvous_wire.h"

namespace rendezvouswire {

std::string AddressOf(const std::wstring& className, const std::wstring& title) {
    std::string dir = UserRuntimeDirectory();
    if (dir.empty())
        return {};
    QByteArray key = QString::fromStdWString(className).toLower().toUtf8() + '\x1f' +
                     QString::fromStdWString(title).toUtf8();
    QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20);
    return dir + "/zaprel-win-" + std::to_string(getuid()) + "-" + hash.toStdString();
}

bool UsableToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > 1024)
        return false;
    for (char c : token)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

bool UsableStartupId(const QByteArray& startupId) {
    return !startupId.isEmpty() && startupId.size() <= 1024 && !startupId.contains('\0');
}

// The directory is the user's own, yet a check at each end costs little: a
// process of another user is no copy of ours, and a copy of ours takes
// nothing from theirs.
int ConnectToOwn(const std::string& address) {
    int fd = localsocket::Connect(address, kConnectMs);
    if (fd >= 0 && !localsocket::PeerIsThisUser(fd)) {
        descriptors::Release(fd);
        return -1;
    }
    return fd;
}

} // namespace rendezvouswire
