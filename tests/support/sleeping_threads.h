// SPDX-License-Identifier: MIT
// Telling from /proc that a thread is blocked in the kernel inside a given
// system call (SYS_recvfrom, SYS_sendto, ...), not just about to make it.
#pragma once

#include <sys/types.h>

// Waits until thread tid of this process sleeps inside system call number;
// false after timeoutMs.
bool WaitUntilThreadSleepsIn(pid_t tid, long number, int timeoutMs = 10000);
// Waits until some thread of this process sleeps inside system call number
// (a worker blocked in the kernel); false after timeoutMs.
bool WaitUntilSomeThreadSleepsIn(long number, int timeoutMs = 20000);
// Waits until at least count threads of this process sleep inside system
// call number at once; false after timeoutMs.
bool WaitUntilThreadsSleepIn(int count, long number, int timeoutMs = 20000);
