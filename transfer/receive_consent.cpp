// SPDX-License-Identifier: MIT
// The user's consent to receive: the questions waiting, one asker that shows
// them one at a time, and what was answered for each address.
#include "transfer/receive_consent.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <memory>
#include <string>

#include "platform/base/mutex.h"
#include "shared/nearby_service.h"
#include "shared/status.h"
#include "transfer/consent_memory.h"
#include "transfer/limits.h"
#include "transfer/peer_address.h"
#include "transfer/receive_mode.h"
#include "transfer/receive_question.h"
#include "transfer/receive_target.h"

namespace {

const WCHAR kCaption[] = L"Receive file?";
const WCHAR kAccept[] = L"Accept";
const WCHAR kDecline[] = L"Decline";

// How often a waiting receive looks whether Stop reached it, and the asker
// whether anyone still waits for the open question.
constexpr DWORD LOOK_AGAIN_MS = 100;

Mutex s_lock;
std::condition_variable s_decided;

// One question: the connections from one address waiting for its answer.
// Its address and text stay as they were made.
struct Question {
    uint32_t address = 0;
    std::wstring text;
    int waiters GUARDED_BY(s_lock) = 0;
    bool decided GUARDED_BY(s_lock) = false;
    bool accepted GUARDED_BY(s_lock) = false;
};

// The questions in the order they came; the asker shows the first.
std::list<std::shared_ptr<Question>> s_queue GUARDED_BY(s_lock);
bool s_askerRunning GUARDED_BY(s_lock) = false;
// Connections waiting for an answer, over all questions.
int s_waiting GUARDED_BY(s_lock) = 0;
ConsentMemory s_memory GUARDED_BY(s_lock){PROGRAM_TRANSFER_LIMITS.askMemoryMs};

// An accepted receive counts as running for its address until it ends
// (EndReceiveConsent), or at the latest until its thread ends, when the
// thread's copy of this goes.
struct AcceptedReceive {
    bool held = false;
    uint32_t address = 0;
    void End() {
        if (!held)
            return;
        held = false;
        MutexLock hold(s_lock);
        s_memory.ReceiveEnds(address, GetTickCount());
    }
    ~AcceptedReceive() { End(); }
};
thread_local AcceptedReceive t_accepted;

// Closing the connection resets it: the sender can tell a file refused (or
// stopped while it waited) from one taken whole. A receive that is allowed
// keeps the reset until its file is whole.
void ResetOnClose(SOCKET connection) {
    const linger reset = {1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
               sizeof reset);
}

bool Refuse(SOCKET connection) {
    ResetOnClose(connection);
    return false;
}

// The address's receive may come, and ends as any receive.
bool Allow(uint32_t address) REQUIRES(s_lock) {
    s_memory.ReceiveBegins(address);
    t_accepted.held = true;
    t_accepted.address = address;
    return true;
}

// The question of an address not yet answered, or null.
std::shared_ptr<Question> QuestionOf(uint32_t address) REQUIRES(s_lock) {
    for (const std::shared_ptr<Question>& q : s_queue)
        if (q->address == address && !q->decided)
            return q;
    return nullptr;
}

bool NobodyWaits(const Question& q) {
    MutexLock hold(s_lock);
    return q.waiters == 0;
}

// Shows one question until it is answered, its time is up or nobody waits
// for it any more (Stop, Exit): IDYES, IDNO, MB_TIMEDOUT, or 0 for nobody.
int Ask(const Question& q, DWORD answerMs) {
    const TransferQuestion question = {kCaption, q.text.c_str(), kAccept, kDecline};
    HANDLE box = OpenTransferQuestion(question);
    // A question that cannot be put is not answered yes.
    if (!box)
        return IDNO;
    const DWORD opened = GetTickCount();
    int answer;
    for (;;) {
        DWORD spent = GetTickCount() - opened;
        if (spent >= answerMs) {
            answer = MB_TIMEDOUT;
            break;
        }
        DWORD left = answerMs - spent;
        answer = WaitTransferQuestion(box, left < LOOK_AGAIN_MS ? left : LOOK_AGAIN_MS);
        if (answer != MB_TIMEDOUT)
            break;
        if (NobodyWaits(q)) {
            answer = 0;
            break;
        }
    }
    CloseTransferQuestion(box);
    return answer;
}

// The asker: the questions one at a time, in the order they came, until
// none is left.
DWORD AskerThread(LPVOID) {
    MutexLock hold(s_lock);
    for (;;) {
        // Questions whose connections all gave up are not put.
        while (!s_queue.empty() && s_queue.front()->waiters == 0)
            s_queue.pop_front();
        if (s_queue.empty()) {
            s_askerRunning = false;
            return 0;
        }
        std::shared_ptr<Question> q = s_queue.front();
        const TransferLimits limits = CurrentTransferLimits();
        hold.Unlock();
        int answer = Ask(*q, limits.askAnswerMs);
        hold.Lock();
        // A connection of the address came as the last one gave up: it
        // is asked for itself.
        if (answer == 0 && q->waiters > 0)
            continue;
        s_queue.pop_front();
        const DWORD now = GetTickCount();
        s_memory.SetHold(limits.askMemoryMs);
        // No answer in time declines as Decline does; a question nobody
        // waits for any more was answered by no one.
        if (answer == IDYES)
            s_memory.Accept(q->address, now);
        else if (answer != 0)
            s_memory.Decline(q->address, now);
        q->accepted = answer == IDYES;
        q->decided = true;
        s_decided.notify_all();
    }
}

// With s_lock held by `hold`: waits for the question's answer, or for Stop
// to reach the calling receive.
bool WaitForAnswer(MutexLock& hold, const std::shared_ptr<Question>& q) REQUIRES(s_lock) {
    ++q->waiters;
    ++s_waiting;
    while (!q->decided) {
        hold.WaitUntil(s_decided,
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(LOOK_AGAIN_MS));
        if (q->decided)
            break;
        // Looked at without the lock, which `hold` has again before it is
        // used: Stop takes the status surface's own.
        s_lock.unlock();
        bool stopped = TransferStopped();
        s_lock.lock();
        if (stopped && !q->decided) {
            --q->waiters;
            --s_waiting;
            return false;
        }
    }
    --q->waiters;
    --s_waiting;
    return q->accepted;
}

bool AskUser(SOCKET connection, const TransferHeader& header) {
    WCHAR dotted[DOTTED_ADDRESS_CHARS];
    uint32_t address;
    WCHAR name[MAX_PATH];
    // A file that could not be stored is not worth a question.
    if (!PeerAddressOf(connection, dotted, &address) ||
        !StoredName(header.fileName, name, MAX_PATH))
        return Refuse(connection);
    WCHAR nearby[64];
    WCHAR text[RECEIVE_QUESTION_SIZE];
    ReceiveQuestionText(NearbyNameOf(dotted, nearby, 64) ? nearby : nullptr, dotted, name,
                        header.fileSize, text, RECEIVE_QUESTION_SIZE);

    // A close (Stop's too) resets the connection until the file is whole.
    ResetOnClose(connection);
    const TransferLimits limits = CurrentTransferLimits();
    MutexLock hold(s_lock);
    s_memory.SetHold(limits.askMemoryMs);
    switch (s_memory.Recall(address, GetTickCount())) {
    case ConsentMemory::Answer::Accepted:
        return Allow(address);
    case ConsentMemory::Answer::Declined:
        return Refuse(connection);
    case ConsentMemory::Answer::None:
        break;
    }
    if (s_waiting >= CONSENT_WAITING_MAX)
        return Refuse(connection);
    // One address has one question: its other connections wait for that
    // one's answer.
    std::shared_ptr<Question> q = QuestionOf(address);
    if (!q) {
        q = std::make_shared<Question>();
        q->address = address;
        q->text = text;
        s_queue.push_back(q);
        if (!s_askerRunning) {
            if (!CreateThread(nullptr, 0, AskerThread, nullptr, 0, nullptr)) {
                s_queue.pop_back();
                return Refuse(connection);
            }
            s_askerRunning = true;
        }
    }
    if (!WaitForAnswer(hold, q))
        return Refuse(connection);
    return Allow(address);
}

} // namespace

bool ReceiveAllowed(SOCKET connection, const TransferHeader& header) {
    switch (CurrentReceiveMode()) {
    case ReceiveMode::Everyone:
        return true;
    case ReceiveMode::Off:
        return Refuse(connection);
    case ReceiveMode::Ask:
        break;
    }
    try {
        return AskUser(connection, header);
    } catch (...) {
        // No room for a question: the file is not taken.
        return Refuse(connection);
    }
}

void EndReceiveConsent() {
    t_accepted.End();
}
