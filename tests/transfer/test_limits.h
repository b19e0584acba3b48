// SPDX-License-Identifier: MIT
// The transfer limits for tests: linked in place of the program's own
// (transfer/limits.cpp), they start as the program's and a test may shorten
// any of them for as long as it needs. One differs from the start: boxes of
// peers never keep quiet after one was dismissed (peerBoxQuietMs 0), so that
// each failure a test provokes shows its box; a test of the quiet sets it.
#pragma once

#include <functional>

#include "transfer/limits.h"

// Changes the limits in force from now on (workers read them as they start).
void ChangeTestLimits(const std::function<void(TransferLimits&)>& change);
// Back to the values the tests start with.
void ResetTestLimits();
