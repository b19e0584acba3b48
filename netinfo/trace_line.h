// SPDX-License-Identifier: MIT
// Trace lines of the address discovery on standard output.
#pragma once

// Formats like printf with %s (narrow text), %S (wide text, written as UTF-8),
// %d (int) and %%, then ends the line with "\n".
void TraceLine(const char* format, ...);
