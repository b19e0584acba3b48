// SPDX-License-Identifier: MIT
// Whether a file a peer has announced may be received, under the receiving
// mode in force (transfer/receive_mode.h).
#pragma once

#include "platform/net/winsock.h"
#include "transfer/header.h"

// Asks at most this many connections to wait for an answer at once; more
// are refused at once, so that no flood holds threads or stacks boxes.
constexpr int CONSENT_WAITING_MAX = 16;

// Called by a receive once its header is complete, before anything is
// written: true when the file may come. Under "everyone" it always may;
// with receiving off it may not. Under "ask" the user is asked, one question
// at a time, in a "Receive file?" box (and on the desktop when the window is
// not in front): an answer holds for the peer's address for a while, so a
// queue of files is one question and a declined peer is not asked again at
// once; no answer in time declines. Stop ends the wait as a refusal. A
// connection refused is set to end with a reset when it is closed.
bool ReceiveAllowed(SOCKET connection, const TransferHeader& header);
// Called when the receive on the calling thread that ReceiveAllowed let come
// has ended, so that its address's answer runs out from then on: a worker
// may receive several connections one after another.
void EndReceiveConsent();
