#pragma once
// What the kit asks of a renderer. The program draws through the OpenGL renderer; tests
// install one that records the calls.

#include "ofTypes.h"

class ofBaseRenderer {
public:
    virtual ~ofBaseRenderer() = default;

    virtual void viewport(int x, int y, int width, int height) = 0;
    // Clears colour and depth; channels on the 0-to-255 scale.
    virtual void clear(int r, int g, int b, int a) = 0;
    // At depth 0 one unit is one pixel, the origin is the top-left corner and y grows down.
    virtual void setupScreenPerspective(float width, float height, float fovDegrees) = 0;

    virtual void setColor(int r, int g, int b, int a) = 0;
    virtual void setBlendMode(ofBlendMode mode) = 0;
    virtual void drawTriangle(float x1, float y1, float z1, float x2, float y2, float z2,
                              float x3, float y3, float z3) = 0;
};
