// SPDX-License-Identifier: MIT
// Test switches and views of the base services: threads and the heap.
#pragma once

// The next count thread starts fail as when the system has no thread to give:
// CreateThread gives null (ERROR_NOT_ENOUGH_MEMORY), and the layer's own
// helper threads go without (a receive's pipe drains in its worker).
void FailNextThreadStarts(int count);

// Makes the nth HeapAlloc from now on the calling thread fail (1: the next
// one); 0 lets every allocation through again.
void HeapTestFailAllocation(unsigned nth);

// Heap blocks given out and not yet given back, over all threads.
long HeapTestLiveAllocations();
