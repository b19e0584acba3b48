// SPDX-License-Identifier: MIT
// The base services' seam as the program links it: the host's own calls
// (sys_base.h). The tests link platform/testing/base/seam.cpp instead.
#include "platform/base/sys_base.h"

namespace sysbase {

bool StartThread(std::thread& thread, std::function<void()> body) {
    return host::StartThread(thread, std::move(body));
}

bool StartDetachedThread(size_t stackSize, std::function<void()> body) {
    return host::StartDetachedThread(stackSize, std::move(body));
}

void* AllocateBlock(size_t bytes, bool zeroed) {
    return host::AllocateBlock(bytes, zeroed);
}

void FreeBlock(void* block) {
    host::FreeBlock(block);
}

} // namespace sysbase
