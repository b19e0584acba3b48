// SPDX-License-Identifier: MIT
#include "transfer/receive_room.h"

#include "platform/base/mutex.h"

namespace {

// A promise is made from the latest figure of the store's free space while
// it is this young and the promises made from it stay below this part of
// the room it showed: each such promise still fits, unless something else
// fills the disk meanwhile faster than any receive could.
constexpr DWORD FIGURE_FRESH_MS = 1000;
constexpr int64_t FIGURE_SHARE = 16;

Mutex s_lock;
// The room promised to running receives that they have not taken yet.
int64_t s_promised GUARDED_BY(s_lock) = 0;

// The latest figure read, of one store directory: the room it showed beside
// the promises then, less what has been promised from it since. Only the
// running receives that promised from it keep it: once the last of them
// has given its room back, the next promise reads again, so no figure
// outlives the receives into that directory (nor the directory handle).
struct Figure {
    HDIRECTORY store = nullptr;
    DWORD readAt = 0;
    int64_t allowance = 0;
    int users = 0;
    unsigned generation = 0;
};
Figure s_figure GUARDED_BY(s_lock);

int64_t Clamped(ULONGLONG bytes) {
    return bytes > (ULONGLONG)INT64_MAX ? INT64_MAX : (int64_t)bytes;
}

} // namespace

ReceiveRoom::ReceiveRoom(HDIRECTORY store, const TransferLimits& limits)
    : store_(store), reservePercent_(limits.reservePercent), reserveMost_(limits.reserveMostBytes),
      step_(limits.roomStepBytes) {
    if (step_ < 1)
        step_ = 1;
}

ReceiveRoom::~ReceiveRoom() {
    GiveBack(false);
}

bool ReceiveRoom::ReadRoom(int64_t* available, int64_t* reserve) const {
    ULARGE_INTEGER free, total;
    if (!GetDiskFreeSpaceAtW(store_, &free, &total, nullptr))
        return false;
    *available = Clamped(free.QuadPart);
    const int64_t share = Clamped(total.QuadPart) / 100 * (int64_t)reservePercent_;
    *reserve = share < reserveMost_ ? share : reserveMost_;
    return true;
}

void ReceiveRoom::Promised(int64_t left) {
    if (!counted_)
        return;
    MutexLock hold(s_lock);
    s_promised -= promised_ - left;
    promised_ = left;
}

bool ReceiveRoom::PromiseFromFigure(int64_t size) {
    MutexLock hold(s_lock);
    if (s_figure.users == 0 || s_figure.store != store_ ||
        GetTickCount() - s_figure.readAt >= FIGURE_FRESH_MS || size > s_figure.allowance)
        return false;
    s_figure.allowance -= size;
    s_figure.users++;
    generation_ = s_figure.generation;
    s_promised += size;
    return true;
}

bool ReceiveRoom::Promise(int64_t size) {
    if (size <= 0 || size_ > 0)
        return false;
    // A file far smaller than the room a running receive has just seen
    // needs no figure of its own.
    if (PromiseFromFigure(size)) {
        size_ = size;
        promised_ = size;
        counted_ = true;
        return true;
    }
    int64_t available = 0, reserve = 0;
    if (!ReadRoom(&available, &reserve)) {
        // A file system that gives no figures is taken to have room, and
        // its receives count against none.
        size_ = size;
        return true;
    }
    const int64_t room = available - reserve;
    const DWORD now = GetTickCount();
    MutexLock hold(s_lock);
    // Each promise fits within the room beside the others: their sum
    // cannot pass it.
    if (size > room || s_promised > room - size)
        return false;
    s_figure.store = store_;
    s_figure.readAt = now;
    s_figure.allowance = (room - s_promised) / FIGURE_SHARE - size;
    s_figure.users = 1;
    generation_ = ++s_figure.generation;
    s_promised += size;
    size_ = size;
    promised_ = size;
    counted_ = true;
    return true;
}

bool ReceiveRoom::SetAside(int64_t upTo) {
    if (!setAside_ || upTo <= taken_)
        return true;
    const bool triedBefore = setAsideTried_;
    setAsideTried_ = true;
    if (ReserveFileSpace(file_, taken_, upTo - taken_))
        return true;
    const DWORD error = GetLastError();
    // Room set aside in part goes back with the rest at the end.
    if (error == ERROR_DISK_FULL)
        return false;
    // The file grows as it is written from now on.
    setAside_ = false;
    if (error == ERROR_NOT_SUPPORTED)
        setAsideTried_ = triedBefore;
    return true;
}

bool ReceiveRoom::Start(FILE* file, bool setAside, int64_t arrived) {
    file_ = file;
    setAside_ = setAside;
    // The promise has just found room for the whole file.
    int64_t first = arrived > step_ ? arrived : step_;
    if (first > size_)
        first = size_;
    if (!SetAside(first))
        return false;
    taken_ = first;
    Promised(size_ - (setAside_ ? taken_ : arrived));
    return true;
}

bool ReceiveRoom::KeepAhead(int64_t arrived) {
    if (taken_ >= size_ || taken_ - arrived > step_ / 2)
        return true;
    const int64_t upTo = size_ - arrived > step_ ? arrived + step_ : size_;
    // Bytes not set aside land until the next step: all of them must fit.
    const int64_t needed = upTo - (setAside_ ? taken_ : arrived);
    int64_t available = 0, reserve = 0;
    if (ReadRoom(&available, &reserve) && needed > available - reserve)
        return false;
    if (!SetAside(upTo))
        return false;
    taken_ = upTo;
    Promised(size_ - (setAside_ ? taken_ : arrived));
    return true;
}

void ReceiveRoom::LeaveFigure() {
    if (!counted_ || leftFigure_)
        return;
    leftFigure_ = true;
    MutexLock hold(s_lock);
    if (s_figure.generation == generation_ && s_figure.users > 0)
        s_figure.users--;
}

void ReceiveRoom::GiveBack(bool cut) {
    Promised(0);
    LeaveFigure();
    if (cut && setAsideTried_ && file_)
        ReleaseUnusedSpace(file_);
    setAsideTried_ = false;
}

bool ReceiveRoom::LacksRoomFor(int64_t bytes) const {
    ULARGE_INTEGER free;
    return GetDiskFreeSpaceAtW(store_, &free, nullptr, nullptr) && bytes > Clamped(free.QuadPart);
}
