#include "sketch_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sketch {
namespace {

constexpr int kGrid = 10;  // sample spacing, px

// Every triangle is red 255 at the same alpha, so a pixel's red level grows
// with the number of triangles over it and with nothing else.
int redAround(const xh::Image& p, int x, int y, bool reddest) {
    int r = reddest ? 0 : 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (p.contains(x + dx, y + dy)) {
                const int here = p.at(x + dx, y + dy).r;
                r = reddest ? std::max(r, here) : std::min(r, here);
            }
    return r;
}

// Every triangle over (x, y) contains the whole path to its corner at the
// apex, so the layers, and with them the red, can only grow on the way there.
// Pixels sample the triangles at their centres, so the check allows for
// slivers: at the start only triangles that cover all the pixels around it
// count, and on the way any pixel around the path will do. Such a triangle is
// still at least a pixel wide half-way to its corner, where the walk ends.
bool thinsOut(const xh::Image& p, int x, int y, Point apex) {
    const int start = redAround(p, x, y, false);
    if (start < kLitRed) return false;
    // Pixel centres are at +0.5; the vertex itself lies on a pixel corner.
    const double sx = x + 0.5, sy = y + 0.5;
    const double dx = apex.x - sx, dy = apex.y - sy;
    const double length = std::hypot(dx, dy);
    for (double s = 1.0; s < length / 2; s += 1.0) {
        const int ix = int(std::floor(sx + dx * s / length));
        const int iy = int(std::floor(sy + dy * s / length));
        if (!p.contains(ix, iy)) return false;  // on its way to an apex outside
        if (redAround(p, ix, iy, true) < start) return true;
    }
    return false;
}

}  // namespace

double thinningShare(const xh::Image& p, Point apex) {
    int litCount = 0, thinning = 0;
    for (int y = kGrid / 2; y < p.height; y += kGrid)
        for (int x = kGrid / 2; x < p.width; x += kGrid) {
            if (!lit(p.at(x, y))) continue;
            ++litCount;
            if (thinsOut(p, x, y, apex)) ++thinning;
        }
    return litCount ? double(thinning) / litCount : 1.0;
}

double litShare(const xh::Image& p) {
    if (p.empty()) return 0;
    std::size_t n = 0;
    for (const xh::Rgb& px : p.pixels) n += lit(px);
    return double(n) / double(p.pixels.size());
}

Verdict sharedVertex(const xh::Image& picture, Point at, std::initializer_list<Point> notAt) {
    // Measured over many random start states with the points the tests use:
    // the true vertex gives 0, the others from 5 % up.
    constexpr double kSeen = 0.01, kThinning = 0.025;
    Verdict v;
    char buf[160];
    const double share = thinningShare(picture, at);
    v.ok = share <= kSeen && litShare(picture) > 0.02;
    std::snprintf(buf, sizeof buf, "%dx%d picture, %.1f %% lit; thinning toward (%d, %d): %.2f %%",
                  picture.width, picture.height, 100 * litShare(picture), at.x, at.y,
                  100 * share);
    v.why = buf;
    for (Point q : notAt) {
        const double other = thinningShare(picture, q);
        v.ok = v.ok && other >= kThinning;
        std::snprintf(buf, sizeof buf, "; from (%d, %d): %.2f %%", q.x, q.y, 100 * other);
        v.why += buf;
    }
    return v;
}

}  // namespace sketch
