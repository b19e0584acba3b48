// SPDX-License-Identifier: MIT
// The send worker: the files chosen at a press of Send to the recipient typed
// then.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

// What one press of Send hands its worker: the recipient as typed and the
// files as chosen at that moment. What the fields show later changes nothing
// for it.
struct SendOrder {
    std::wstring recipient;
    std::vector<std::wstring> files; // device paths; none when nothing is chosen
};

// Runs the order on a worker of its own: one file alone, several one after
// another (transfer/send_queue.h). False, with nothing started, when no
// thread could be had.
bool StartSending(SendOrder order);

// The worker: parameter is a SendOrder* made with new, which it owns.
DWORD SendThread(LPVOID parameter);

// Whether a send runs now. The recipient field is read-only meanwhile.
bool SendRunning();

// A send running on the calling worker, from its construction until End (or
// its end): the first of them makes the recipient field read-only, the last
// one to end makes it editable again.
class SendingScope {
  public:
    SendingScope();
    ~SendingScope();
    SendingScope(const SendingScope&) = delete;
    SendingScope& operator=(const SendingScope&) = delete;
    void End();

  private:
    bool ended_ = false;
};

// How one file's send ended.
enum class SendEnd {
    Sent,         // every byte went, and the receiver kept the file
    Refused,      // a check of the file failed; the status line is as it was
    NotConnected, // after "Connecting": the connection or the file failed
    Unresolved,   // after "Connecting": the recipient names no computer
    Short,        // the data began, but the receiver did not keep the whole file
    Canceled,     // Stop ended it
};

// Where an order sends to: the recipient as typed, looked up at the order's
// first connect and kept for the rest of it.
struct SendTarget {
    std::wstring typed;
    bool resolved = false;
    ULONG address = 0; // network order, once resolved
};

// What a send shows on the status line while it runs.
struct SendSteps {
    LPCWSTR sendingText; // once the data starts
    LPCWSTR rateFormat;  // the rate text, one "%6.2f"
    LPCWSTR stalledText; // while the receiver takes nothing
    LPCWSTR closingText; // while the sender waits for the receiver's close
};

// Sends one file (a device path) to the target over a connection of its
// own, and gives why it was not sent (as an error box shows it) in *reason.
// The caller runs it as a transfer of its own (TransferScope,
// shared/status.h) and tells the outcome; this shows nothing but the steps
// above and the progress bar: 0 at "Connecting", and at a Short end what left
// this computer.
SendEnd SendFile(LPCWSTR path, SendTarget& target, const SendSteps& steps, std::wstring* reason);

// A send's checks before anything is sent, as error box texts: empty when
// the order can go.
std::wstring CheckSendOrder(const SendOrder& order);
