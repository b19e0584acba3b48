// SPDX-License-Identifier: MIT
// How copies tell a receiver without a window from a copy with one: besides
// the program's one-copy claim ("Zaprel") such a receiver holds a claim of
// its own, so that a copy that finds the program running knows at once that
// no window will answer it.
#pragma once

#define RECEIVER_CLAIM_NAME L"Zaprel receive"
