// The transfer limits for tests: linked in place of the program's own
// (transfer/limits.cpp), they start as the program's and a test may shorten
// any of them for as long as it needs.
#pragma once

#include "transfer/limits.h"

// The limits in force now; change fields through it.
TransferLimits& TestLimits();
// Back to the program's own values.
void ResetTestLimits();
