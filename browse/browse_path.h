// SPDX-License-Identifier: MIT
// Paths of the browsing dialogs: every path, name and pattern buffer holds
// MAX_PATH characters with the terminator, so a path of more than
// MAX_PATH - 1 characters, or a directory whose search pattern (path + "*")
// would not fit, is never formed: such a directory is not entered.
#pragma once

#include "platform/base/base.h"

// The longest path a buffer holds, terminator excluded.
constexpr size_t kMaxPathLength = MAX_PATH - 1;

// Cuts g_szBrowsePath back to its parent directory ("\Dir\Sub\" -> "\Dir\",
// "\Dir\a.txt" -> "\Dir\"); the root and a path without a backslash stay.
void BrowseUp();

// True when a search of path + "*" finds an entry; false for a missing or
// empty directory, and for one whose pattern would not fit.
bool DirectoryHasEntries(LPCWSTR path);

// Builds directory + "*" into pattern (MAX_PATH characters); false when it
// would not fit.
bool MakeSearchPattern(LPCWSTR directory, WCHAR (&pattern)[MAX_PATH]);
