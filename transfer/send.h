// SPDX-License-Identifier: MIT
// The send worker: one file to the typed recipient.
#pragma once

#include <string>

#include "platform/base/base.h"

// Sends the file named in the file field.
DWORD SendThread(LPVOID parameter);

// How one file's send ended.
enum class SendEnd {
    Sent,     // every byte went
    Refused,  // nothing was sent: the file, the address or the connection failed
    Short,    // the connection broke off during the data
    Canceled, // Stop ended it
};

// What a send shows while it runs, and where its failures are told.
struct SendSteps {
    LPCWSTR sendingText; // the status line once the data starts
    LPCWSTR rateFormat;  // the rate text, one "%6.2f"
    // Null: a refusal is told in the error box (which returns the window to
    // idle). Otherwise it gets why the file was not sent, and no box opens.
    std::wstring* failure;
};

// Sends one file (a device path) to the recipient in the recipient field,
// over a connection of its own. The caller runs it as a transfer of its own
// (TransferScope, shared/status.h); nothing here ends that but an error box.
SendEnd SendFile(LPCWSTR path, const SendSteps& steps);
