// SPDX-License-Identifier: MIT
// A client of a published name that says exactly what the test tells it to,
// over plain system calls: reads and writes give up after 10 s.
#pragma once

#include <cstddef>
#include <string>

class RawClient {
  public:
    explicit RawClient(const std::string& address);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void Close();
    // Every byte sent.
    bool Send(const std::string& bytes);
    // Sends bytes without a line end until the other end stops taking them
    // or `most` went; how many went. The connection must end with a reset or
    // a broken pipe, else nothing counts.
    size_t SendWithoutEnd(size_t most);
    // One line with its '\n', or what came before the other end closed.
    std::string ReadLine();
    // Everything until the other end closes ("(no close)" when it did not).
    std::string ReadUntilClosed();
    // Sends a line and reads the answer.
    std::string Request(const std::string& line);
    // Something to read, or the other end closed: a read would not wait.
    bool Readable() const;
    // The bytes sent that the other end has yet to read (SIZE_MAX: unknown).
    size_t Unread() const;

    // A connection with the same limits, or -1; only system calls, so that a
    // forked child may call it.
    static int ConnectOnly(const std::string& address);

  private:
    int fd_;
};

// The descriptors this process has open.
size_t OpenDescriptors();
