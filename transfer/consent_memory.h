// SPDX-License-Identifier: MIT
// What the user answered lately for each address that asked to send: an
// accepted address sends on without asking while its receives run and for a
// while after the last of them, so that a queue of files is one question; a
// declined one is refused without asking for a while.
#pragma once

#include <cstdint>
#include <map>

#include "platform/base/base.h"

class ConsentMemory {
  public:
    enum class Answer { None, Accepted, Declined };

    // Times are ticks (GetTickCount); an answer holds holdMs.
    explicit ConsentMemory(DWORD holdMs) : holdMs_(holdMs) {}
    void SetHold(DWORD holdMs) { holdMs_ = holdMs; }

    // The answer that holds for the address now.
    Answer Recall(uint32_t address, DWORD now);
    void Accept(uint32_t address, DWORD now);
    void Decline(uint32_t address, DWORD now);
    // A receive from an accepted address begins and ends: the acceptance
    // holds while any runs, and holdMs after the last one ends.
    void ReceiveBegins(uint32_t address);
    void ReceiveEnds(uint32_t address, DWORD now);
    // Addresses remembered now.
    size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        bool accepted = false;
        int running = 0;
        DWORD since = 0; // the answer, or the end of the last receive
    };
    // Forgets every answer that no longer holds.
    void Prune(DWORD now);

    DWORD holdMs_;
    std::map<uint32_t, Entry> entries_;
};
