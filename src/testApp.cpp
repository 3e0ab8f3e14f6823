/*
 * Animates translucent triangles that share one corner, the mouse pointer. setup() has to run
 * first, since it fills the positions and velocities that update() advances and draw() reads.
 * Motion is counted per update() call, not per second, so it speeds up with the frame rate.
 */
#include "testApp.h"

#include <cstdio>

namespace {
// Strict tests: a coordinate exactly on an edge stays put; nothing is ever clamped.
void bounce(float coordinate, float& velocity, int (*size)()) {
    // The position stays outside until the next step: x = -0.3 with velocity -0.5 turns to +0.5,
    // then x = 0.2.
    if (coordinate < 0) {
        velocity = -velocity;
    } else if (coordinate > static_cast<float>(size())) {
        velocity = -velocity;
    }
}
}  // namespace

void testApp::setup() {
    ofBackground(0, 0, 0, 255);
    ofEnableAlphaBlending();
    ofEnableSmoothing();

    for (TriangleState& t : triangles) {
        t.x1 = ofRandomWidth();
        t.y1 = ofRandomHeight();
        t.x2 = ofRandomWidth();
        t.y2 = ofRandomHeight();
        t.vx1 = ofRandomf();
        t.vy1 = ofRandomf();
        t.vx2 = ofRandomf();
        t.vy2 = ofRandomf();
        float green = ofRandom(255);
        t.green = static_cast<int>(green);
    }
}

void testApp::update() {
    for (TriangleState& t : triangles) {
        t.x1 += t.vx1;
        t.y1 += t.vy1;
        t.x2 += t.vx2;
        t.y2 += t.vy2;

        // The size is passed as a function, so it is read afresh and follows a resized window.
        bounce(t.x1, t.vx1, ofGetWidth);
        bounce(t.y1, t.vy1, ofGetHeight);
        bounce(t.x2, t.vx2, ofGetWidth);
        bounce(t.y2, t.vy2, ofGetHeight);
    }
    std::printf("Frame rate: %f \n", ofGetFrameRate());
}

void testApp::draw() {
    for (const TriangleState& t : triangles) {
        ofSetColor(255, t.green, 0, 100);
        ofTriangle(t.x1, t.y1, t.x2, t.y2, static_cast<float>(mouseX), static_cast<float>(mouseY));
    }
}

void testApp::keyPressed(int) {}
void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
