// SPDX-License-Identifier: MIT
// The watch beside a send worker (see send_watch.h).
#include "transfer/send_watch.h"

#include <chrono>
#include <condition_variable>

#include "platform/base/mutex.h"
#include "shared/status.h"

namespace {

// How often the watch looks at most: often enough that a limit is kept to
// within a fraction of itself, rarely enough to cost nothing.
constexpr DWORD LONGEST_LOOK_MS = 250;
constexpr DWORD SHORTEST_LOOK_MS = 5;

DWORD LookInterval(const TransferLimits& limits) {
    DWORD shortest = limits.sendNoticeMs;
    if (limits.sendStallMs < shortest)
        shortest = limits.sendStallMs;
    if (limits.sendCloseWaitMs < shortest)
        shortest = limits.sendCloseWaitMs;
    DWORD look = shortest / 5;
    return look > LONGEST_LOOK_MS    ? LONGEST_LOOK_MS
           : look < SHORTEST_LOOK_MS ? SHORTEST_LOOK_MS
                                     : look;
}

} // namespace

struct SendWatch::State {
    SOCKET sock;
    std::wstring stalledText;
    TransferLimits limits;

    Mutex lock;
    std::condition_variable wake;
    bool finished GUARDED_BY(lock) = false;
    int64_t handed GUARDED_BY(lock) = 0;
    bool closing GUARDED_BY(lock) = false;
    int64_t acknowledged GUARDED_BY(lock) = 0;
    int64_t left GUARDED_BY(lock) = 0;
    WatchEnd end GUARDED_BY(lock) = WatchEnd::None;

    // Notes what the system says of the handed bytes (those handed before
    // it was asked): how many the receiver acknowledged and how many left;
    // where it cannot say, all of them.
    void Measure(int64_t handedBefore, bool known, DWORD unacknowledged, DWORD unsent)
        REQUIRES(lock);
    // One look: the measure, the notice and the limits. False once the watch
    // is over.
    bool Look(DWORD now, int64_t handedBefore, bool known, DWORD unacknowledged, DWORD unsent,
              DWORD* lastProgress, bool* noticed, bool* allTaken, DWORD* allTakenSince)
        REQUIRES(lock);
    void EndSend(WatchEnd why) REQUIRES(lock);
};

void SendWatch::State::EndSend(WatchEnd why) {
    end = why;
    finished = true;
    // The worker's send or receive fails at once; it closes the socket
    // again itself, which fails harmlessly.
    closesocket(sock);
}

void SendWatch::State::Measure(int64_t handedBefore, bool known, DWORD unacknowledged,
                               DWORD unsent) {
    // Bytes handed after handedBefore are among the unacknowledged and the
    // unsent ones, so neither count is ever more than the truth.
    int64_t out = known ? handedBefore - (int64_t)unsent : handedBefore;
    if (out > left)
        left = out;
    int64_t taken = known ? handedBefore - (int64_t)unacknowledged : handedBefore;
    if (taken > acknowledged)
        acknowledged = taken;
}

bool SendWatch::State::Look(DWORD now, int64_t handedBefore, bool known, DWORD unacknowledged,
                            DWORD unsent, DWORD* lastProgress, bool* noticed, bool* allTaken,
                            DWORD* allTakenSince) {
    if (finished)
        return false;
    const int64_t before = acknowledged;
    Measure(handedBefore, known, unacknowledged, unsent);
    if (acknowledged > before) {
        *lastProgress = now;
        *noticed = false;
    }
    if (closing && known && unacknowledged == 0) {
        if (!*allTaken) {
            *allTaken = true;
            *allTakenSince = now;
        }
        if (now - *allTakenSince >= limits.sendCloseWaitMs) {
            EndSend(WatchEnd::NotConfirmed);
            return false;
        }
        return true;
    }
    if (now - *lastProgress >= limits.sendStallMs) {
        EndSend(WatchEnd::Stalled);
        return false;
    }
    if (!closing && !*noticed && now - *lastProgress >= limits.sendNoticeMs) {
        *noticed = true;
        SetStatusText(stalledText.c_str());
    }
    return true;
}

SendWatch::SendWatch(SOCKET sock, std::wstring stalledText, const TransferLimits& limits)
    : state_(std::make_shared<State>()) {
    state_->sock = sock;
    state_->stalledText = std::move(stalledText);
    state_->limits = limits;
}

SendWatch::~SendWatch() {
    Finish();
}

bool SendWatch::Start(int64_t handed) {
    {
        MutexLock hold(state_->lock);
        state_->handed = handed;
    }
    auto* held = new std::shared_ptr<State>(state_);
    if (CreateThread(nullptr, 0, Run, held, 0, nullptr))
        return true;
    delete held;
    return false;
}

void SendWatch::Handed(int64_t handed) {
    MutexLock hold(state_->lock);
    state_->handed = handed;
}

void SendWatch::Closing(LPCWSTR closingText) {
    MutexLock hold(state_->lock);
    if (state_->finished)
        return;
    state_->closing = true;
    // The end of the stream is acknowledged as one more byte.
    state_->handed += 1;
    // Under the lock: a notice of the watch never follows it.
    SetStatusText(closingText);
}

WatchEnd SendWatch::Finish() {
    {
        MutexLock hold(state_->lock);
        if (state_->finished)
            return state_->end;
    }
    // A last measure, for what the send's end shows.
    DWORD unacknowledged = 0, unsent = 0;
    const bool known = WSAGetSendQueue(state_->sock, &unacknowledged, &unsent) == 0;
    MutexLock hold(state_->lock);
    if (!state_->finished) {
        state_->Measure(state_->handed, known, unacknowledged, unsent);
        state_->finished = true;
        state_->wake.notify_all();
    }
    return state_->end;
}

int64_t SendWatch::Left() const {
    MutexLock hold(state_->lock);
    return state_->left;
}

DWORD SendWatch::Run(LPVOID parameter) {
    std::shared_ptr<State> state = *static_cast<std::shared_ptr<State>*>(parameter);
    delete static_cast<std::shared_ptr<State>*>(parameter);
    const DWORD look = LookInterval(state->limits);
    DWORD lastProgress = GetTickCount();
    bool noticed = false, allTaken = false;
    DWORD allTakenSince = 0;
    for (;;) {
        int64_t handedBefore;
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(look);
            MutexLock hold(state->lock);
            while (!state->finished && hold.WaitUntil(state->wake, until)) {
            }
            if (state->finished)
                return 0;
            handedBefore = state->handed;
        }
        // Asked outside the lock: the worker hands bytes meanwhile.
        DWORD unacknowledged = 0, unsent = 0;
        const bool known = WSAGetSendQueue(state->sock, &unacknowledged, &unsent) == 0;
        MutexLock hold(state->lock);
        if (!state->Look(GetTickCount(), handedBefore, known, unacknowledged, unsent, &lastProgress,
                         &noticed, &allTaken, &allTakenSince))
            return 0;
    }
}
