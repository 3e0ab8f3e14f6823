#pragma once
// The GLUT window: creates the window and its context, and turns GLUT's callbacks into the
// kit's reports and run-loop steps. GLUT appears nowhere else in the kit.

#include "ofAppBaseWindow.h"

class ofAppGlutWindow : public ofAppBaseWindow {
public:
    ofAppGlutWindow();

    void setupOpenGL(int w, int h, int screenMode) override;
    void initializeWindow() override;
    void runAppViaInfiniteLoop(ofBaseApp* app) override;

    static void display();
    static void idle_cb();
    static void mouse_cb(int button, int state, int x, int y);
    static void motion_cb(int x, int y);
    static void passive_motion_cb(int x, int y);
    static void keyboard_cb(unsigned char key, int x, int y);
    static void keyboard_up_cb(unsigned char key, int x, int y);
    static void special_key_cb(int key, int x, int y);
    static void special_key_up_cb(int key, int x, int y);
    static void resize_cb(int w, int h);
    static void dragEvent(char** names, int howManyFiles, int dragX, int dragY);
};
