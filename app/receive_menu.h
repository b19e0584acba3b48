// SPDX-License-Identifier: MIT
// Who may send to this copy, as the Menu shows it: three radio items.
#pragma once

#include "platform/base/base.h"

// The Menu's choice: puts the mode of its item in force, marks the item and
// keeps the mode as "Receive".
void ChooseReceiveMode(WORD command);
// At start, before the server runs: the mode kept as "Receive" (empty or a
// word it does not know: everyone) in force, and its item marked.
void RestoreReceiveMode(LPCWSTR stored);
