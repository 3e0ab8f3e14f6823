/*
 * Each call goes straight to OpenGL and so needs a current context; a triangle is written into the
 * member array and drawn before the call returns.
 */
#pragma once
// The OpenGL renderer: fixed-function GL over the one three-vertex array it owns.

#include "ofBaseRenderer.h"

class ofGLRenderer : public ofBaseRenderer {
public:
    void viewport(int x, int y, int width, int height) override;
    void clear(int r, int g, int b, int a) override;
    void setupScreenPerspective(float width, float height, float fovDegrees) override;
    void setColor(int r, int g, int b, int a) override;
    void setBlendMode(ofBlendMode mode) override;
    void drawTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                      float y3, float z3) override;

private:
    float triPoints_[9] = {};
    // Once true, GL holds the address of triPoints_, so this object must stay where it is.
    bool arrayBound_ = false;
};
