// The program's icon IDI_APP: 96 x 96 pixels, 32 bits, drawn here. A rounded
// blue tile with two arrows passing each other, one file going each way.
#include <cmath>

#include "platform/ui/ui.h"
#include "res/resource.h"

namespace {

const int kSize = 96;
const int kSamples = 4; // per axis, for smooth edges

struct Color {
    double r, g, b, a;
};

bool InRoundedSquare(double x, double y) {
    const double lo = 4, hi = 92, radius = 18;
    if (x < lo || x > hi || y < lo || y > hi)
        return false;
    double cx = x < lo + radius ? lo + radius : (x > hi - radius ? hi - radius : x);
    double cy = y < lo + radius ? lo + radius : (y > hi - radius ? hi - radius : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Which side of the line a->b the point lies on.
double Side(double ax, double ay, double bx, double by, double x, double y) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
}

bool InTriangle(const double* t, double x, double y) {
    double d1 = Side(t[0], t[1], t[2], t[3], x, y);
    double d2 = Side(t[2], t[3], t[4], t[5], x, y);
    double d3 = Side(t[4], t[5], t[0], t[1], x, y);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// An arrow along y = centre, from tail to tip (either direction).
bool InArrow(double tail, double tip, double centre, double x, double y) {
    const double shaft = 5.5, head = 15, headLength = 20;
    double dir = tip > tail ? 1 : -1;
    double neck = tip - dir * headLength;
    double lo = dir > 0 ? tail : neck, hi = dir > 0 ? neck : tail;
    if (x >= lo && x <= hi && std::fabs(y - centre) <= shaft)
        return true;
    const double triangle[] = {neck, centre - head, tip, centre, neck, centre + head};
    return InTriangle(triangle, x, y);
}

Color SampleAt(double x, double y) {
    if (!InRoundedSquare(x, y))
        return {0, 0, 0, 0};
    if (InArrow(20, 78, 35, x, y))
        return {1, 1, 1, 1};
    if (InArrow(76, 18, 63, x, y))
        return {1.0, 0.80, 0.30, 1};
    // Blue from light at the top to deep at the bottom.
    double t = (y - 4) / 88;
    return {0.20 - 0.09 * t, 0.53 - 0.22 * t, 0.93 - 0.30 * t, 1};
}

DWORD s_pixels[kSize * kSize];

void Draw() {
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            Color sum = {0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Color c = SampleAt(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            DWORD pixel = 0;
            if (sum.a > 0) {
                auto channel = [&](double v) { return (DWORD)std::lround(255 * v / sum.a); };
                DWORD alpha = (DWORD)std::lround(255 * sum.a / (kSamples * kSamples));
                pixel = alpha << 24 | channel(sum.r) << 16 | channel(sum.g) << 8 | channel(sum.b);
            }
            s_pixels[py * kSize + px] = pixel;
        }
    }
}

const ICONRESOURCE kIcon = {kSize, kSize, s_pixels};

const bool kRegistered = (Draw(), RegisterResource(RT_GROUP_ICON, IDI_APP, &kIcon, sizeof(kIcon)));

} // namespace
