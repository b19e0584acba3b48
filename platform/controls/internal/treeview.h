// SPDX-License-Identifier: MIT
// What the tree view keeps on its items for the test view to read.
#pragma once

#include <Qt>

// The image list index an item is drawn with right now, -1 for none.
constexpr int TREE_SHOWN_IMAGE_ROLE = Qt::UserRole + 3;
