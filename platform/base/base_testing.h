// Test hooks of the base services.
#pragma once

// The next count thread starts fail as when the system has no thread to give:
// CreateThread gives null (ERROR_NOT_ENOUGH_MEMORY), and the layer's own
// helper threads go without (a receive's pipe drains in its worker).
void FailNextThreadStarts(int count);
