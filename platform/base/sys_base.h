// SPDX-License-Identifier: MIT
// Where the base services meet the system: starting a thread and taking a
// block of memory. The program links the plain definitions (seam.cpp, each
// calling its host:: twin below); the tests link the testing library's
// instead (platform/testing/base/), which can make them fail and counts the
// blocks, and otherwise calls the same host:: code.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace sysbase {

// Starts body on a new thread held by thread; false, thread untouched, when
// the system has no thread to give.
bool StartThread(std::thread& thread, std::function<void()> body);
// Starts body on a new detached thread with a stack of stackSize bytes
// (whole pages; 0: the system's default); false when the system has no
// thread to give.
bool StartDetachedThread(size_t stackSize, std::function<void()> body);

// A block of bytes (at least one), zeroed when asked; null when the system
// has no memory to give.
void* AllocateBlock(size_t bytes, bool zeroed);
// Gives back a block AllocateBlock gave (never null).
void FreeBlock(void* block);

} // namespace sysbase

namespace sysbase::host {

bool StartThread(std::thread& thread, std::function<void()> body);
bool StartDetachedThread(size_t stackSize, std::function<void()> body);
void* AllocateBlock(size_t bytes, bool zeroed);
void FreeBlock(void* block);

} // namespace sysbase::host
