// Test hooks of the base services.
#pragma once

// The next count CreateThread calls fail as when the system has no thread
// to give (null, ERROR_NOT_ENOUGH_MEMORY).
void FailNextThreadStarts(int count);
