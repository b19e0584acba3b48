// SPDX-License-Identifier: MIT
// What each socket call of the layer does around its system call: it pins
// the handle for the length of the call, and fails with a Winsock error.
#pragma once

#include "platform/net/socket_handles.h"
#include "platform/net/winsock.h"
#include "platform/net/wsa_error.h"

namespace sockcall {

// Holds a handle pinned for the length of one call.
class Pinned {
  public:
    explicit Pinned(SOCKET s) : m_handle(s), m_fd(sockhandles::Pin(s)) {}
    ~Pinned() {
        if (m_fd >= 0)
            sockhandles::Unpin(m_handle);
    }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

    // -1 when the handle is unknown or closed.
    int fd() const { return m_fd; }

  private:
    SOCKET m_handle;
    int m_fd;
};

// Sets the calling thread's Winsock error; SOCKET_ERROR, for returning.
inline int Fail(int error) {
    WsaSetError(error);
    return SOCKET_ERROR;
}

} // namespace sockcall
