#include "sketch_picture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>

namespace sketch {
namespace {

constexpr int kGrid = 10;  // sample spacing, px
// Close to the apex the wedges are thinner than a pixel: the path stops short.
constexpr double kNearApex = 4.0;

// The most layers at this pixel or a neighbour: a path that grazes a
// triangle's edge between two pixel centres still counts as inside it.
int layersAround(const xh::Image& p, int x, int y) {
    int most = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (p.contains(x + dx, y + dy)) most = std::max(most, layers(p.at(x + dx, y + dy)));
    return most;
}

// Every triangle over (x, y) contains the whole path to its corner at the
// apex, so the number of layers can only grow on the way there.
bool thinsOut(const xh::Image& p, int x, int y, Point apex) {
    const int start = layers(p.at(x, y));
    // Pixel centres are at +0.5; the vertex itself lies on a pixel corner.
    const double sx = x + 0.5, sy = y + 0.5;
    const double dx = apex.x - sx, dy = apex.y - sy;
    const double length = std::hypot(dx, dy);
    for (double s = 1.0; s < length - kNearApex; s += 1.0) {
        const int ix = int(std::floor(sx + dx * s / length));
        const int iy = int(std::floor(sy + dy * s / length));
        if (!p.contains(ix, iy)) return false;  // on its way to an apex outside
        if (layersAround(p, ix, iy) < start) return true;
    }
    return false;
}

}  // namespace

int layers(const xh::Rgb& p) {
    // Red after n layers over black, each step rounded to 8 bits; beyond
    // eight layers the steps are a level or two, too fine to rely on.
    static constexpr int kRed[] = {0, 100, 161, 198, 220, 234, 242, 247, 250};
    int n = 0;
    for (int i = 1; i < int(std::size(kRed)); ++i)
        if (p.r * 2 >= kRed[i - 1] + kRed[i]) n = i;
    return n;
}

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
    // Measured over many random start states: the true vertex stays below
    // 0.5 %, points 150 px or more away from it lie well above 5 %.
    constexpr double kSeen = 0.01, kHidden = 0.04;
    Verdict v;
    char buf[160];
    const double share = thinningShare(picture, at);
    v.ok = share <= kSeen && litShare(picture) > 0.02;
    std::snprintf(buf, sizeof buf, "%dx%d picture, %.1f %% lit; hidden from (%d, %d): %.2f %%",
                  picture.width, picture.height, 100 * litShare(picture), at.x, at.y,
                  100 * share);
    v.why = buf;
    for (Point q : notAt) {
        const double other = thinningShare(picture, q);
        v.ok = v.ok && other >= kHidden;
        std::snprintf(buf, sizeof buf, "; from (%d, %d): %.2f %%", q.x, q.y, 100 * other);
        v.why += buf;
    }
    return v;
}

}  // namespace sketch
