// SPDX-License-Identifier: MIT
// Receive workers that outlive their address's connections for a while.
#include "transfer/receive_workers.h"

#include <chrono>
#include <condition_variable>

#include "platform/base/mutex.h"
#include "transfer/limits.h"
#include "transfer/receive.h"
#include "transfer/receive_budget.h"
#include "transfer/receive_consent.h"

namespace {

// Where one waiting worker is handed its next address. Each worker that
// waits holds a place of its own until its thread ends, so that a hand-on
// wakes that worker alone and touches no lock the other workers take.
struct Place {
    Mutex lock;
    std::condition_variable handed;
    ULONG address GUARDED_BY(lock) = 0;
    bool given GUARDED_BY(lock) = false;
};
Place s_places[WAITING_WORKERS_MOST];

Mutex s_lock;
// The places of the workers waiting now, the latest last: it is handed the
// next address, so that those waiting longest end first when fewer are
// needed. And the places no worker holds.
Place* s_waiting[WAITING_WORKERS_MOST] GUARDED_BY(s_lock);
int s_waitingCount GUARDED_BY(s_lock) = 0;
Place* s_free[WAITING_WORKERS_MOST] GUARDED_BY(s_lock);
int s_freeCount GUARDED_BY(s_lock) = -1; // -1: not counted yet

// The address's connections, one after another, until none waits.
void Serve(ULONG from) {
    for (SOCKET c = TakeConnectionFrom(from, false); c; c = TakeConnectionFrom(from, true)) {
        ReceiveThread((LPVOID)c);
        EndReceiveConsent();
    }
}

// Joins the waiting workers, with the place *mine or, the first time, a
// free one; false when every place is held.
bool JoinWaiting(Place** mine) {
    MutexLock hold(s_lock);
    if (s_freeCount < 0) {
        for (int i = 0; i < WAITING_WORKERS_MOST; ++i)
            s_free[i] = &s_places[i];
        s_freeCount = WAITING_WORKERS_MOST;
    }
    if (!*mine) {
        if (s_freeCount == 0)
            return false;
        *mine = s_free[--s_freeCount];
    }
    s_waiting[s_waitingCount++] = *mine;
    return true;
}

// Leaves the waiting workers; false when the place was handed an address
// meanwhile (its hand-on is under way).
bool LeaveWaiting(Place* mine) {
    MutexLock hold(s_lock);
    for (int i = 0; i < s_waitingCount; ++i) {
        if (s_waiting[i] == mine) {
            for (int j = i + 1; j < s_waitingCount; ++j)
                s_waiting[j - 1] = s_waiting[j];
            s_waitingCount--;
            return true;
        }
    }
    return false;
}

void GiveUpPlace(Place* mine) {
    if (!mine)
        return;
    MutexLock hold(s_lock);
    s_free[s_freeCount++] = mine;
}

// Waits in place for an address handed on; false when none came by the
// deadline.
bool AwaitHandOn(Place* place, std::chrono::steady_clock::time_point deadline, ULONG* address,
                 bool untilGiven) {
    MutexLock hold(place->lock);
    while (!place->given) {
        if (untilGiven)
            hold.Wait(place->handed);
        else if (!hold.WaitUntil(place->handed, deadline) && !place->given)
            return false;
    }
    place->given = false;
    *address = place->address;
    return true;
}

// Waits for the next address to serve; false when none came within the
// idle time, or when enough workers wait already.
bool AwaitAddress(Place** mine, ULONG* address) {
    const DWORD idleMs = CurrentTransferLimits().workerIdleMs;
    if (idleMs == 0 || !JoinWaiting(mine))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
    if (AwaitHandOn(*mine, deadline, address, false))
        return true;
    // No longer waiting, unless an address is on its way: then it is taken.
    if (LeaveWaiting(*mine))
        return false;
    return AwaitHandOn(*mine, deadline, address, true);
}

DWORD Worker(LPVOID address) {
    ULONG from = (ULONG)(UINT_PTR)address;
    Place* mine = nullptr;
    do
        Serve(from);
    while (AwaitAddress(&mine, &from));
    GiveUpPlace(mine);
    return 0;
}

// Hands the address to the latest waiting worker; false when none waits.
bool HandOn(ULONG address) {
    Place* place;
    {
        MutexLock hold(s_lock);
        if (s_waitingCount == 0)
            return false;
        place = s_waiting[--s_waitingCount];
    }
    {
        MutexLock hold(place->lock);
        place->address = address;
        place->given = true;
    }
    // Told once its lock is free, so the worker need not wait for it; the
    // place outlives every worker.
    place->handed.notify_one();
    return true;
}

} // namespace

bool RunReceiveWorker(ULONG address) {
    return HandOn(address) || CreateThread(nullptr, RECEIVE_STACK_BYTES, Worker,
                                           (LPVOID)(UINT_PTR)address, 0, nullptr) != nullptr;
}
