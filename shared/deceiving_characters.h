// SPDX-License-Identifier: MIT
// Characters in a text from another computer that would hide or reorder what
// it shows: received file names and nearby names show each of them as '_'.
#pragma once

#include <string>

#include "platform/base/base.h"

// C0 and C1 controls and DEL (terminals read some C1 controls as escapes),
// the line and paragraph separators, the marks and embeddings that turn the
// order in which a text is shown (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069), and the invisible U+200B and U+FEFF. The joiners
// U+200C and U+200D stay: scripts and emoji need them.
bool HidesWhatItIs(WCHAR c);

// The text with each such character as '_'.
std::wstring WithoutDeceivingCharacters(std::wstring text);
