// SPDX-License-Identifier: MIT
// Where the window core tells of its own work: the display calls, the paint
// queue, the calls carried over to the UI thread. The host has nothing to do
// with any of it: the program's seam (platform/window/seam.cpp) does nothing.
// The tests link platform/testing/window/seam.cpp instead, which watches the
// display changes and counts the paints waiting and the round trips, so that
// the program holds no such view and its display calls read no test switch.
#pragma once

struct DisplayChange;

namespace windowseam {

// A display call begins, before it takes StateLock (DisplayUpdate).
void DisplayCallBegins();
// The display call ends, StateLock released: its change (kind 0 when it
// changed nothing) is in the mirror and its paint queued, not yet run.
void DisplayCallEnds(const DisplayChange& change);
// The paint queue holds `paints` changes now (told under the queue's lock).
void PaintsWaiting(int paints);
// A call is carried over to the UI thread while its caller waits.
void CallCarriedOver();

} // namespace windowseam
