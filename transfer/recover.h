// SPDX-License-Identifier: MIT
// Start-up recovery of the receives a crash or a kill cut off.
#pragma once

// Puts the bytes of every hidden receive file in the store directory whose
// receive no process holds any more under a visible name: NAME.part when the
// hidden file's name tells NAME and that name is free, else
// "recovered-YYYYMMDD-HHMMSS.part" (a count added where that is taken).
// Nothing is deleted, and only this program's hidden files are touched.
// Returns how many files it brought to light.
int RecoverUnfinishedReceives();
