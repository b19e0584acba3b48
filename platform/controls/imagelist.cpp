// SPDX-License-Identifier: MIT
// Image lists loaded from the program's palette bitmaps.
#include <QColor>
#include <memory>
#include <new>
#include <set>

#include "platform/base/mutex.h"
#include "platform/controls/internal/imagelist_object.h"
#include "platform/gdi/resources.h"

namespace {

// Keeps the set of live image lists and cuts each list's pictures out of a palette bitmap
// resource. Loading turns the whole bitmap into one ARGB picture, slices it from left to right and
// enters the new object in the shared set. A handle is the object's address, and lookup and
// destruction follow it only after finding it in the set under the lock. Pictures are handed out
// as shared pointers, so they outlive a destroyed list while a holder remains.
Mutex g_listsLock;
std::set<ImageListObject*> g_lists GUARDED_BY(g_listsLock);

// The bitmap as a picture; pixels of the mask colour become transparent.
bool ImageOfBitmap(const BITMAPRESOURCE& bitmap, COLORREF mask, QImage& image) {
    if (bitmap.bitsPerPixel != 8 || bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.pixels ||
        !bitmap.palette || bitmap.paletteSize <= 0)
        return false;
    image = QImage(bitmap.width, bitmap.height, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Pixels are one byte each, rows packed without padding and taken top to bottom. An
            // index beyond the palette fails the whole load.
            BYTE index = bitmap.pixels[y * bitmap.width + x];
            if (index >= bitmap.paletteSize)
                return false;
            COLORREF c = bitmap.palette[index] & 0x00FFFFFF;
            // CLR_NONE has to be ruled out first: cut to 24 bits it would equal white, and white
            // pixels would vanish.
            bool transparent = mask != (COLORREF)CLR_NONE && c == (mask & 0x00FFFFFF);
            // A COLORREF holds red in its lowest byte, so 0x000000FF becomes qRgb(255, 0, 0).
            image.setPixel(x, y,
                           transparent ? qRgba(0, 0, 0, 0)
                                       : qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    }
    return true;
}

} // namespace

std::shared_ptr<const std::vector<QImage>> ImagesOfList(HIMAGELIST list) {
    auto* object = reinterpret_cast<ImageListObject*>(list);
    MutexLock guard(g_listsLock);
    return g_lists.count(object) ? object->images : nullptr;
}

HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCWSTR bitmapName, int width, int,
                               COLORREF mask, UINT type, UINT) {
    if (type != IMAGE_BITMAP || width <= 0)
        return nullptr;
    HRSRC found = FindResourceW(instance, bitmapName, RT_BITMAP);
    if (!found || SizeofResource(instance, found) < sizeof(BITMAPRESOURCE))
        return nullptr;
    const auto* bitmap = static_cast<const BITMAPRESOURCE*>(LoadResource(instance, found));
    if (!bitmap)
        return nullptr;
    try {
        QImage whole;
        if (!ImageOfBitmap(*bitmap, mask, whole) || whole.width() < width)
            return nullptr;
        auto images = std::make_shared<std::vector<QImage>>();
        // Columns left over on the right are dropped: a bitmap 50 wide with width 16 gives
        // pictures at 0, 16 and 32.
        for (int x = 0; x + width <= whole.width(); x += width)
            images->push_back(whole.copy(x, 0, width, whole.height()));
        auto list = std::make_unique<ImageListObject>(ImageListObject{images});
        MutexLock guard(g_listsLock);
        // Insert before release: if the insertion throws, the unique_ptr still owns the object and
        // frees it.
        g_lists.insert(list.get());
        return reinterpret_cast<HIMAGELIST>(list.release());
    } catch (...) {
        return nullptr;
    }
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    auto* object = reinterpret_cast<ImageListObject*>(list);
    {
        MutexLock guard(g_listsLock);
        // The erase decides who deletes: of two calls with the same handle only one finds it, and
        // an unknown or null handle gives FALSE.
        if (!g_lists.erase(object))
            return FALSE;
    }
    delete object;
    return TRUE;
}
