// SPDX-License-Identifier: MIT
// Whom this copy takes files from: everyone, or only the addresses it was
// started with (a receiver without a window started with --from).
#pragma once

#include <cstdint>
#include <vector>

// Takes files only from these IPv4 addresses (network order) from now on;
// an empty list takes them from everyone. Called once at start, before the
// server runs.
void TakeFilesOnlyFrom(const std::vector<uint32_t>& addresses);
// Whether a file may come from the peer at address; known false: its address
// could not be read, and only a copy that takes files from everyone takes it.
bool TakesFilesFrom(bool known, uint32_t address);
