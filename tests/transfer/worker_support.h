// Shared steps of the worker tests: the server running once per process,
// headers, and waiting for a worker's end as the fake window sees it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/peer.h"

// Starts ServerThread once and waits for "Server running".
void StartServerOnce();
// Waits until the status line has shown text, the program is idle again,
// and (when box is not empty) that box has been shown.
bool WaitForEnd(const std::wstring& text, const std::wstring& box = L"");
bool SawStatus(const std::wstring& text);
// Waits until some thread of this process sleeps inside system call number
// (a worker blocked in the kernel, not about to call); false after 20 s.
bool SomeThreadSleepsIn(long number);
