// SPDX-License-Identifier: MIT
// Shared steps of the worker tests: the server running once per process,
// headers, and waiting for a worker's end as the fake window sees it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/peer.h"
#include "tests/support/sleeping_threads.h"

// Starts ServerThread once and waits for "Server running".
void StartServerOnce();
// Waits until the status line has shown text, the program is idle again,
// and (when box is not empty) that box has been shown.
bool WaitForEnd(const std::wstring& text, const std::wstring& box = L"");
bool SawStatus(const std::wstring& text);
// Starts a send as a press of Send does, of what the fake window's recipient
// and file fields hold now.
bool StartSendFromFields();
