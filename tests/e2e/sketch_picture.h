#pragma once
// Reading the sketch's shared vertex back from its pixels.
//
// Every triangle has the shared vertex P as a corner, and a triangle is
// convex, so every lit pixel sees P along a straight path that stays inside
// its triangle: the lit part of the picture is star-shaped around P. From any
// other point Q the spikes of black between the triangles hide lit pixels.
// The free vertices are random, so instead of a colour at a fixed place the
// tests ask how many lit pixels cannot see a candidate point.

#include <string>

#include "xharness.h"

namespace sketch {

struct Point {
    int x = 0, y = 0;
};

// One layer of red 255 at alpha 100/255 over black already gives red 100.
inline bool lit(const xh::Rgb& p) { return p.r >= 50; }

// How many triangles cover a pixel, read from its red level (all of them are
// red 255); 8 stands for eight or more.
int layers(const xh::Rgb& p);

// Of the lit pixels on a regular grid, the share whose straight path to
// `apex` (window pixels; it may lie outside the picture) passes fewer layers
// than it starts on. 0 for the true shared vertex; clearly more elsewhere.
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
