// SPDX-License-Identifier: MIT
// What a send's receiver takes, watched beside the send worker. The worker
// may sit in a send that the system holds for as long as the receiver reads
// nothing, and then in the wait for the receiver's close; the watch sees the
// bytes the receiver acknowledges meanwhile, says so on the status line when
// none come, and ends a send whose receiver has stopped taking it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/winsock.h"
#include "transfer/limits.h"

// How the watch ended a send, if it did.
enum class WatchEnd {
    None,
    Stalled,      // the receiver took no byte for the stall limit
    NotConfirmed, // the receiver had every byte but did not close in time
};

class SendWatch {
  public:
    // sock: the send's connection, which the watch closes to end a send.
    // stalledText: the status line while the receiver takes nothing.
    SendWatch(SOCKET sock, std::wstring stalledText, const TransferLimits& limits);
    ~SendWatch();
    SendWatch(const SendWatch&) = delete;
    SendWatch& operator=(const SendWatch&) = delete;

    // Starts watching, handed bytes already sent (the header). False when no
    // thread could be had: the send then goes on unwatched.
    bool Start(int64_t handed);
    // The bytes handed to the system so far, the header's among them.
    void Handed(int64_t handed);
    // Every byte is handed and the end of the stream marked: the status line
    // says closingText from now on, and the wait for the receiver's close
    // counts from the moment the receiver has every byte.
    void Closing(LPCWSTR closingText);
    // Ends the watch, measuring once more: nothing it does reaches the socket
    // or the status line afterwards. Returns how it ended the send, if it did.
    WatchEnd Finish();
    // Of the bytes handed, how many had left this computer when last
    // measured (all of them where the system cannot say).
    int64_t Left() const;

  private:
    struct State;
    static DWORD Run(LPVOID state);
    std::shared_ptr<State> state_;
};
