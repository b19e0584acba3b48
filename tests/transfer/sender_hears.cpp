// SPDX-License-Identifier: MIT
#include "tests/transfer/sender_hears.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

#include "tests/support/peer.h"

Heard HearEnd(int fd) {
    char byte;
    ssize_t n;
    do
        n = recv(fd, &byte, 1, 0);
    while (n < 0 && errno == EINTR);
    return n < 0 && errno == ECONNRESET ? Heard::Reset : Heard::Close;
}

Heard DeliverAndHear(const std::vector<std::string>& pieces) {
    int fd = peer::Connect();
    EXPECT_GE(fd, 0);
    bool reset = false;
    for (const std::string& piece : pieces) {
        if (!peer::SendAll(fd, piece)) {
            reset = errno == ECONNRESET || errno == EPIPE;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (!reset) {
        shutdown(fd, SHUT_WR);
        reset = HearEnd(fd) == Heard::Reset;
    }
    peer::Close(fd);
    return reset ? Heard::Reset : Heard::Close;
}
