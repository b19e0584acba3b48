// SPDX-License-Identifier: MIT
// The room one receive takes in the store: promised at its header out of
// what the store's file system has free, less a reserve that keeps the
// desktop working and less what the running receives were promised and have
// not taken yet; then taken a step at a time ahead of the bytes (set aside on
// storage that can) and always given back, so that no peer fills the disk or
// holds room it does not use.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/fs/directory.h"
#include "transfer/limits.h"

class ReceiveRoom {
  public:
    ReceiveRoom(HDIRECTORY store, const TransferLimits& limits);
    ~ReceiveRoom();
    ReceiveRoom(const ReceiveRoom&) = delete;
    ReceiveRoom& operator=(const ReceiveRoom&) = delete;

    // Promises room for a file of size bytes (1 or more); false when it
    // does not fit, and nothing is promised.
    bool Promise(int64_t size);
    // Takes the first step for the file, the arrived bytes included; with
    // setAside, room for each step is set aside on the file's storage where
    // it can be. False when the storage is out of room.
    bool Start(FILE* file, bool setAside, int64_t arrived);
    // Before more bytes land: takes the next step once the arrived bytes
    // near the end of the room taken. False when the step does not fit
    // above the reserve: the receive is out of room.
    bool KeepAhead(int64_t arrived);
    // How many bytes of the file may have landed so far.
    int64_t Taken() const { return taken_; }
    // Gives back what was promised and not taken and, with cut, the room
    // set aside past the file's end (no one may write to it any more).
    // Further calls do nothing.
    void GiveBack(bool cut);
    // Whether the store's file system has less than bytes free (none kept
    // back): a failed write then failed for want of room.
    bool LacksRoomFor(int64_t bytes) const;

  private:
    // The store's free space and its reserve; false when the file system
    // gives no figures.
    bool ReadRoom(int64_t* available, int64_t* reserve) const;
    // Counts this receive's promise as `left` bytes from now on.
    void Promised(int64_t left);
    // Promises size bytes from the latest figure of the store's free space,
    // read by a receive that still runs, without reading it again; false
    // when there is none, or size is not far below the room it showed.
    bool PromiseFromFigure(int64_t size);
    // This receive no longer keeps the figure it promised from.
    void LeaveFigure();
    // Sets the room for bytes from taken_ to upTo aside; false when the
    // storage is out of room.
    bool SetAside(int64_t upTo);

    HDIRECTORY store_;
    DWORD reservePercent_;
    int64_t reserveMost_;
    int64_t step_;
    FILE* file_ = nullptr;
    int64_t size_ = 0;
    int64_t taken_ = 0;
    int64_t promised_ = 0;
    bool counted_ = false;    // in the running receives' promises
    unsigned generation_ = 0; // the figure this receive promised from
    bool leftFigure_ = false;
    bool setAside_ = false;
    bool setAsideTried_ = false;
};
