/*
 * Declares the app and the per-triangle state that its setup, update and draw callbacks share.
 */
#pragma once

#include "ofMain.h"

// One triangle: two free vertices that move and bounce; the third is the mouse pointer.
struct TriangleState {
    float x1, y1;
    float x2, y2;
    float vx1, vy1;
    float vx2, vy2;
    // Varies the colour between red and yellow, as draw() fixes red at 255 and blue at 0.
    int green;
};

class testApp : public ofBaseApp {
public:
    static constexpr int kTriangles = 50;

    void setup() override;
    void update() override;
    void draw() override;

    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    using ofBaseApp::mouseReleased;
    void mouseReleased(int x, int y, int button) override;
    void windowResized(int w, int h) override;
    void dragEvent(ofDragInfo dragInfo) override;
    void gotMessage(ofMessage msg) override;

    // TriangleState has no initialisers: setup() must fill these before update() or draw() reads
    // them.
    TriangleState triangles[kTriangles];
};
