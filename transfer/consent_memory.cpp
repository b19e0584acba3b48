// SPDX-License-Identifier: MIT
#include "transfer/consent_memory.h"

void ConsentMemory::Prune(DWORD now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        // Tick differences stay right across the counter's wrap.
        if (e.running == 0 && now - e.since >= holdMs_)
            it = entries_.erase(it);
        else
            ++it;
    }
}

ConsentMemory::Answer ConsentMemory::Recall(uint32_t address, DWORD now) {
    Prune(now);
    auto it = entries_.find(address);
    if (it == entries_.end())
        return Answer::None;
    return it->second.accepted ? Answer::Accepted : Answer::Declined;
}

void ConsentMemory::Accept(uint32_t address, DWORD now) {
    Prune(now);
    Entry& e = entries_[address];
    e.accepted = true;
    e.since = now;
}

void ConsentMemory::Decline(uint32_t address, DWORD now) {
    Prune(now);
    Entry& e = entries_[address];
    // Receives it was accepted for run on; they are not counted any more.
    e = Entry{};
    e.since = now;
}

void ConsentMemory::ReceiveBegins(uint32_t address) {
    auto it = entries_.find(address);
    if (it != entries_.end() && it->second.accepted)
        it->second.running++;
}

void ConsentMemory::ReceiveEnds(uint32_t address, DWORD now) {
    auto it = entries_.find(address);
    if (it == entries_.end() || !it->second.accepted || it->second.running == 0)
        return;
    if (--it->second.running == 0)
        it->second.since = now;
}
