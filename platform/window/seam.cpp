// SPDX-License-Identifier: MIT
// The window core's seam as the program links it: nothing to do (see
// internal/window_seam.h). The tests link platform/testing/window/seam.cpp
// instead.
#include "platform/window/internal/window_seam.h"

namespace windowseam {

void DisplayCallBegins() {}

void DisplayCallEnds(const DisplayChange&) {}

void PaintsWaiting(int) {}

void CallCarriedOver() {}

} // namespace windowseam
