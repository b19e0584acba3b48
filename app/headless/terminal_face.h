// SPDX-License-Identifier: MIT
// The terminal's face of the status surface (shared/status_face.h): lines
// on standard output and error instead of the window's texts, bar and boxes.
// What the transfers tell of their own way (their status texts, their
// boxes) stays unsaid: each file gets its one result line instead. What the
// program tells of itself (the server starting, the port taken, an error
// of the server's) goes to standard error as "zaprel: TEXT".
#pragma once

#include <cstdint>
#include <string>

enum class TerminalRole {
    // Each receive's line on standard output; the store directory is the
    // one given.
    Receiver,
    // The file that is sent shows its progress line on standard error
    // while that is a terminal.
    Sender,
};

// Puts the face in force, before any transfer; a receiver's store directory
// is a device path ending with a backslash.
void UseTerminalFace(TerminalRole role, const std::wstring& store = L"");

// A whole line on standard output or error, written at once (a journal or a
// pipe reads it as it comes); a progress line on the terminal is cleared
// first.
void WriteOutputLine(const std::wstring& line);
void WriteErrorLine(const std::wstring& line);

// The file whose progress line shows from now on, until EndProgressLine
// clears it (nothing shows unless standard error is a terminal).
void BeginProgressLine(const std::wstring& name);
void EndProgressLine();
