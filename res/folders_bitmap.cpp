// SPDX-License-Identifier: MIT
// The directory chooser's folder pictures: four 13 x 13 folders side by side
// on white (the mask colour): yellow closed, yellow open, blue closed, blue
// open. Drawn here as character art and turned into 8-bit pixels at compile
// time.
#include <array>
#include <string>

#include "platform/gdi/resources.h"
#include "res/resource.h"

namespace {

constexpr int kSize = 13;
constexpr int kCount = 4;
constexpr int kWidth = kSize * kCount;

// Palette (0x00BBGGRR). The art's letters pick entries: '.' white, 'K'
// outline, then light / middle / dark of the folder's colour, where the art
// of a yellow folder uses l / y / Y and the blue copy maps them to L / b / B.
constexpr COLORREF kPalette[] = {
    0x00FFFFFF, // 0 '.' background, the mask colour
    0x00303030, // 1 'K' outline
    0x00A0F0FF, // 2 'l' light yellow
    0x0030C8F8, // 3 'y' yellow
    0x001890C0, // 4 'Y' dark yellow
    0x00FFD8A8, // 5 'L' light blue
    0x00F09040, // 6 'b' blue
    0x00B05818, // 7 'B' dark blue
};

// clang-format off
constexpr const char* kClosed[kSize] = {
    ".............",
    ".KKKK........",
    "KlllYK.......",
    "KyyyyYKKKKKK.",
    "KlllllllllllK",
    "KyyyyyyyyyyYK",
    "KyyyyyyyyyyYK",
    "KyyyyyyyyyyYK",
    "KyyyyyyyyyyYK",
    "KyyyyyyyyyyYK",
    "KYYYYYYYYYYYK",
    "KKKKKKKKKKKKK",
    ".............",
};
constexpr const char* kOpen[kSize] = {
    ".............",
    ".KKKK........",
    "KYYYYK.......",
    "KYYYYYKKKKK..",
    "KYYYYYYYYYYK.",
    "KYYKKKKKKKKKK",
    "KYKlllllllllK",
    "KYKyyyyyyyyK.",
    "KKyyyyyyyyyK.",
    "KKyyyyyyyyK..",
    "KyyyyyyyyyK..",
    "KKKKKKKKKKK..",
    ".............",
};
// clang-format on

constexpr bool ArtIsSquare(const char* const* art) {
    for (int y = 0; y < kSize; ++y) {
        if (std::char_traits<char>::length(art[y]) != kSize)
            return false;
    }
    return true;
}
static_assert(ArtIsSquare(kClosed) && ArtIsSquare(kOpen), "each picture is 13 x 13");

constexpr BYTE PaletteIndex(char art, bool blue) {
    switch (art) {
    case 'K':
        return 1;
    case 'l':
        return blue ? 5 : 2;
    case 'y':
        return blue ? 6 : 3;
    case 'Y':
        return blue ? 7 : 4;
    default:
        return 0;
    }
}

constexpr std::array<BYTE, kWidth * kSize> MakePixels() {
    std::array<BYTE, kWidth * kSize> pixels{};
    for (int image = 0; image < kCount; ++image) {
        const char* const* art = image % 2 == 0 ? kClosed : kOpen;
        bool blue = image >= 2;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                pixels[y * kWidth + image * kSize + x] = PaletteIndex(art[y][x], blue);
        }
    }
    return pixels;
}

constexpr std::array<BYTE, kWidth* kSize> kPixels = MakePixels();

const BITMAPRESOURCE kFolders = {
    kWidth, kSize, 8, kPalette, (int)(sizeof kPalette / sizeof kPalette[0]), kPixels.data()};

const bool g_registered = RegisterResource(RT_BITMAP, IDB_FOLDERS, &kFolders, sizeof kFolders);

} // namespace
