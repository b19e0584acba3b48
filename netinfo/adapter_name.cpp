// SPDX-License-Identifier: MIT
#include "netinfo/adapter_name.h"

namespace {
WCHAR FoldCase(WCHAR c) {
    return (c >= L'a' && c <= L'z') ? (WCHAR)(c - L'a' + L'A') : c;
}
} // namespace

bool AdapterNamesEqual(LPCWSTR a, LPCWSTR b) {
    for (; *a && *b; ++a, ++b) {
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    }
    // At least one name has ended here; "eth0" against "eth01" compares a terminator with '1' and
    // is unequal.
    return *a == *b;
}
