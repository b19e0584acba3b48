// SPDX-License-Identifier: MIT
// Whether a chooser runs over the main window. The commands open one at a
// time; files handed over from another copy meanwhile wait until it closes.
#pragma once

// True while a chooser runs over the main window (UI thread).
bool ChooserIsOpen();
void SetChooserOpen(bool open);
