// SPDX-License-Identifier: MIT
// Where one received file goes: the store directory, the name a peer's
// header gives, and the names its bytes may end under.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

// The suffix of the name a receive that did not complete keeps its bytes under.
#define PART_SUFFIX L".part"

struct ReceiveTarget {
    WCHAR directory[MAX_PATH]; // the store directory, ending with a backslash
    WCHAR name[MAX_PATH];      // the file's name in it
    WCHAR part[MAX_PATH + 8];  // name and ".part"
};

// The name a received name is stored under: its final part (after the last
// backslash or slash), each leading dot and each control, separator,
// text-direction or invisible character turned into '_', so that no peer
// plants a hidden file or a name that shows as something else
// (shared/deceiving_characters.h). False when nothing is left, it is "." or
// "..", does not convert, or holds maxChars characters or more.
bool StoredName(const char* receivedName, WCHAR* name, int maxChars);

// The target in the store directory for a received name. False when the name
// gives none (StoredName) or the store path and name together pass MAX_PATH -
// 1 characters.
bool BuildReceiveTarget(const char* receivedName, ReceiveTarget* target);

// The size in plain words: "700 bytes", "1.5 KiB", ..., "1.0 TiB".
void FormatFileSize(int64_t bytes, WCHAR* text, int size);
