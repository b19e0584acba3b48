// SPDX-License-Identifier: MIT
// The carets of the edit controls rest, as desktops have them: after a
// while without input from the user they stop blinking (the caret stays
// shown), and the next key press, click or wheel turn sets them blinking
// again. An idle window then wakes for nothing.
#pragma once

// How long carets blink after the last input.
constexpr int CARET_BLINK_MS = 10000;

// Starts watching the user's input (the first call; later ones do nothing),
// with carets resting restMs after the last input. Called on the UI thread
// once an application object exists.
void WatchInputForCaretRest(int restMs = CARET_BLINK_MS);
