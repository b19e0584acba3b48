// SPDX-License-Identifier: MIT
#include "transfer/receive_from.h"

#include <algorithm>

namespace {
// Set before the server starts; only read afterwards.
std::vector<uint32_t> s_only;
} // namespace

void TakeFilesOnlyFrom(const std::vector<uint32_t>& addresses) {
    s_only = addresses;
}

bool TakesFilesFrom(bool known, uint32_t address) {
    if (s_only.empty())
        return true;
    return known && std::find(s_only.begin(), s_only.end(), address) != s_only.end();
}
