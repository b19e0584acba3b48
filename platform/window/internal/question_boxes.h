// SPDX-License-Identifier: MIT
// What the desktop's notifications need to know of a question box.
#pragma once

#include "platform/window/windows.h"

// Whether the program (a window of it, or a box) was the active window when
// the box opened: the user saw it come. *known is false for an unknown box.
bool QuestionBoxOpenedInFront(HQUESTIONBOX box, bool* known);
