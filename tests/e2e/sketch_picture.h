#pragma once
// Reading the sketch's shared vertex back from its pixels.
//
// The free vertices are random, so no pixel has a known colour. What holds
// for any start state: every triangle has the shared vertex P as a corner and
// is convex, so it contains the straight path from any of its pixels to P.
// Along such a path the set of triangles overhead can only grow, and since
// all of them are red 255 at the same alpha, so does the red level. Toward
// any other point the paths leave triangles and the red drops somewhere.
// The tests ask, for a candidate point, how many lit pixels see the red thin
// out on their way to it.

#include <initializer_list>
#include <string>

#include "xharness.h"

namespace sketch {

struct Point {
    int x = 0, y = 0;
};

// One layer of red 255 at alpha 100/255 over black already gives red 100.
inline constexpr int kLitRed = 50;
inline bool lit(const xh::Rgb& p) { return p.r >= kLitRed; }

// Of the lit pixels on a regular grid, the share whose straight path to
// `apex` (window pixels; it may lie outside the picture) passes fewer layers
// (less red) than it starts on. 0 for the true shared vertex; a few percent
// and more for a point well away from it, unless nearly all of the picture
// lies beyond that point as seen from the vertex (the tests pick their points).
double thinningShare(const xh::Image& picture, Point apex);

// Share of lit pixels in the picture.
double litShare(const xh::Image& picture);

struct Verdict {
    bool ok = false;
    std::string why;  // the measurements, for a failure message
};

// The picture shows the triangles meeting at `at` and not at any of `notAt`.
Verdict sharedVertex(const xh::Image& picture, Point at, std::initializer_list<Point> notAt = {});

}  // namespace sketch
