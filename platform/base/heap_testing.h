// Test hooks of the process heap.
#pragma once

// Makes the nth HeapAlloc from now on the calling thread fail (1: the next
// one); 0 lets every allocation through again.
void HeapTestFailAllocation(unsigned nth);

// Heap blocks given out and not yet given back, over all threads.
long HeapTestLiveAllocations();
