// SPDX-License-Identifier: MIT
// What an HIMAGELIST names: equally sized pictures cut from a bitmap, with
// the mask colour made transparent. A control that shows them (the tree view)
// keeps a share of the pictures, so destroying the list never pulls them from
// under it.
#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "platform/controls/controls.h"

struct ImageListObject {
    std::shared_ptr<const std::vector<QImage>> images;
};

// A share of the pictures of a live image list; null for any other handle.
std::shared_ptr<const std::vector<QImage>> ImagesOfList(HIMAGELIST list);
