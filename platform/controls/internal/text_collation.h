// SPDX-License-Identifier: MIT
// The order in which sorted controls (list box, tree view) keep their texts:
// without regard to case first, then by the exact characters, so the order is
// total and the same on every machine whatever its locale.
#pragma once

#include <QString>

inline int CompareControlTexts(const QString& a, const QString& b) {
    int folded = QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive);
    return folded != 0 ? folded : QString::compare(a, b, Qt::CaseSensitive);
}

// QString from a NUL-ended wide text (WCHAR is a UTF-32 unit here).
inline QString QStringFromWide(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}
