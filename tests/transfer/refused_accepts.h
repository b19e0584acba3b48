// SPDX-License-Identifier: MIT
// Counts the accepts that fail for want of a descriptor. The test binary is
// linked with -Wl,--wrap=accept4, so every accept of the socket layer passes
// through refused_accepts.cpp.
#pragma once

int AcceptsRefusedForWantOfDescriptors();
