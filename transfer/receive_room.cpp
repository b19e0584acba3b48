// SPDX-License-Identifier: MIT
#include "transfer/receive_room.h"

#include "platform/base/mutex.h"

namespace {

Mutex s_lock;
// The room promised to running receives that they have not taken yet.
int64_t s_promised GUARDED_BY(s_lock) = 0;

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

bool ReceiveRoom::Promise(int64_t size) {
    if (size <= 0 || size_ > 0)
        return false;
    int64_t available = 0, reserve = 0;
    if (!ReadRoom(&available, &reserve)) {
        // A file system that gives no figures is taken to have room, and
        // its receives count against none.
        size_ = size;
        return true;
    }
    const int64_t room = available - reserve;
    MutexLock hold(s_lock);
    // Each promise fits within the room beside the others: their sum
    // cannot pass it.
    if (size > room || s_promised > room - size)
        return false;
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

void ReceiveRoom::GiveBack(bool cut) {
    Promised(0);
    if (cut && setAsideTried_ && file_)
        ReleaseUnusedSpace(file_);
    setAsideTried_ = false;
}

bool ReceiveRoom::LacksRoomFor(int64_t bytes) const {
    ULARGE_INTEGER free;
    return GetDiskFreeSpaceAtW(store_, &free, nullptr, nullptr) && bytes > Clamped(free.QuadPart);
}
