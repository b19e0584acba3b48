// SPDX-License-Identifier: MIT
// The program's icon as a design on a 96 x 96 grid: a rounded blue tile with
// two arrows passing each other, one file going each way. The resource draws
// it at 96 pixels; the packaging tool draws the same shapes at other sizes
// and as SVG, so every size shows the same picture.
#pragma once

#include <cmath>
#include <cstdint>

namespace icondesign {

const double kGrid = 96;

// The tile: a square from kTileLow to kTileHigh with rounded corners.
const double kTileLow = 4, kTileHigh = 92, kTileRadius = 18;

// The tile's blue, light at its top edge and deep at its bottom edge.
struct Color {
    double r, g, b, a;
};
const Color kTileTop = {0.20, 0.53, 0.93, 1};
const Color kTileBottom = {0.11, 0.31, 0.63, 1};

// An arrow along the line y = centre, from its tail to its tip (either way).
struct Arrow {
    double tail, tip, centre;
    Color color;
};
const double kShaftHalf = 5.5, kHeadHalf = 15, kHeadLength = 20;
const Arrow kArrows[] = {
    {20, 78, 35, {1, 1, 1, 1}},         // white, to the right
    {76, 18, 63, {1.0, 0.80, 0.30, 1}}, // amber, to the left
};

// The arrow's outline, seven corners (x, y) clockwise from the tail's top.
inline void ArrowOutline(const Arrow& arrow, double* points) {
    double dir = arrow.tip > arrow.tail ? 1 : -1;
    double neck = arrow.tip - dir * kHeadLength;
    const double outline[] = {
        arrow.tail, arrow.centre - kShaftHalf, neck,      arrow.centre - kShaftHalf,
        neck,       arrow.centre - kHeadHalf,  arrow.tip, arrow.centre,
        neck,       arrow.centre + kHeadHalf,  neck,      arrow.centre + kShaftHalf,
        arrow.tail, arrow.centre + kShaftHalf,
    };
    for (int i = 0; i < 14; ++i)
        points[i] = outline[i];
}

inline bool InTile(double x, double y) {
    const double lo = kTileLow, hi = kTileHigh, radius = kTileRadius;
    if (x < lo || x > hi || y < lo || y > hi)
        return false;
    double cx = x < lo + radius ? lo + radius : (x > hi - radius ? hi - radius : x);
    double cy = y < lo + radius ? lo + radius : (y > hi - radius ? hi - radius : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Which side of the line a->b the point lies on.
inline double Side(double ax, double ay, double bx, double by, double x, double y) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
}

inline bool InTriangle(const double* t, double x, double y) {
    double d1 = Side(t[0], t[1], t[2], t[3], x, y);
    double d2 = Side(t[2], t[3], t[4], t[5], x, y);
    double d3 = Side(t[4], t[5], t[0], t[1], x, y);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

inline bool InArrow(const Arrow& arrow, double x, double y) {
    double dir = arrow.tip > arrow.tail ? 1 : -1;
    double neck = arrow.tip - dir * kHeadLength;
    double lo = dir > 0 ? arrow.tail : neck, hi = dir > 0 ? neck : arrow.tail;
    if (x >= lo && x <= hi && std::fabs(y - arrow.centre) <= kShaftHalf)
        return true;
    const double head[] = {neck, arrow.centre - kHeadHalf, arrow.tip, arrow.centre,
                           neck, arrow.centre + kHeadHalf};
    return InTriangle(head, x, y);
}

// The design's colour at a point of the grid; transparent outside the tile.
inline Color ColorAt(double x, double y) {
    if (!InTile(x, y))
        return {0, 0, 0, 0};
    for (const Arrow& arrow : kArrows) {
        if (InArrow(arrow, x, y))
            return arrow.color;
    }
    double t = (y - kTileLow) / (kTileHigh - kTileLow);
    return {kTileTop.r + (kTileBottom.r - kTileTop.r) * t,
            kTileTop.g + (kTileBottom.g - kTileTop.g) * t,
            kTileTop.b + (kTileBottom.b - kTileTop.b) * t, 1};
}

// The design drawn into size x size ARGB pixels (rows top to bottom), each
// pixel the average of samples x samples points, for smooth edges.
inline void Draw(int size, std::uint32_t* pixels, int samples = 4) {
    double scale = kGrid / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Color sum = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    Color c = ColorAt((px + (sx + 0.5) / samples) * scale,
                                      (py + (sy + 0.5) / samples) * scale);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            std::uint32_t pixel = 0;
            if (sum.a > 0) {
                auto channel = [&](double v) {
                    return (std::uint32_t)std::lround(255 * v / sum.a);
                };
                auto alpha = (std::uint32_t)std::lround(255 * sum.a / (samples * samples));
                pixel = alpha << 24 | channel(sum.r) << 16 | channel(sum.g) << 8 | channel(sum.b);
            }
            pixels[py * size + px] = pixel;
        }
    }
}

} // namespace icondesign
