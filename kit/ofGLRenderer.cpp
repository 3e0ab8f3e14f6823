#include "ofGLRenderer.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

void ofGLRenderer::viewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void ofGLRenderer::clear(int r, int g, int b, int a) {
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofGLRenderer::setupScreenPerspective(float width, float height, float fovDegrees) {
    // The eye sits where a vertical field of view spans exactly the window's height at z = 0.
    float eyeX = width / 2;
    float eyeY = height / 2;
    float halfFov = static_cast<float>(M_PI) * fovDegrees / 360;
    float dist = eyeY / std::tan(halfFov);
    float aspect = width / height;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovDegrees, aspect, dist / 10, dist * 10);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eyeX, eyeY, dist, eyeX, eyeY, 0, 0, 1, 0);
    // Flip so that y runs down from the top-left corner, as window coordinates do.
    glScalef(1, -1, 1);
    glTranslatef(0, -height, 0);
}

void ofGLRenderer::setColor(int r, int g, int b, int a) {
    glColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void ofGLRenderer::setBlendMode(ofBlendMode mode) {
    if (mode == OF_BLENDMODE_DISABLED) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // The equation's entry point comes from the extension loader; without it GL's default
    // equation, which is the same addition, stays.
    if (glBlendEquation) glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ofGLRenderer::drawTriangle(float x1, float y1, float z1, float x2, float y2, float z2,
                                float x3, float y3, float z3) {
    triPoints_[0] = x1; triPoints_[1] = y1; triPoints_[2] = z1;
    triPoints_[3] = x2; triPoints_[4] = y2; triPoints_[5] = z2;
    triPoints_[6] = x3; triPoints_[7] = y3; triPoints_[8] = z3;
    // The array never moves, so GL is pointed at it once.
    if (!arrayBound_) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, triPoints_);
        arrayBound_ = true;
    }
    glDrawArrays(GL_TRIANGLE_FAN, 0, 3);
}
