// SPDX-License-Identifier: MIT
// The directory received files go into, as the user gave it (the store
// path field of the main window).
#pragma once

#include "platform/base/base.h"

// Shows the user's download folder in the store path field when the field
// is empty (ShowStoreText). The settings are left as they are: only a directory the user
// confirms is stored.
void ShowDefaultStorePath();

// The store directory into store (MAX_PATH characters), ending with a
// backslash: the store path field's text, or the download folder (then shown
// in the field) when the field is empty. Returns its length; -1 when there
// is none or it does not fit MAX_PATH - 1 characters.
int GetStoreDirectory(WCHAR* store);
