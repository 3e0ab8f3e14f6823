/*
 * Opens a single GLUT window, hooks static callbacks to it and hands control to GLUT's main loop.
 * setupOpenGL has to run before initializeWindow, because GLUT registers callbacks on the current
 * window, and runAppViaInfiniteLoop comes last. From then on idle callbacks update the application
 * and request a redraw, display callbacks draw, swap and count the frame, and input callbacks go
 * to the kit's report functions. GLUT takes plain function pointers, so whatever the callbacks
 * share lives in ofKit().
 */
#include "ofAppGlutWindow.h"

#include <GL/glut.h>

#include "glutDragEvent.h"
#include "ofAppRunner.h"
#include "ofEvents.h"
#include "ofKitState.h"
#include "systemUIMode.h"

namespace {
// GLUT gets the kit's own argument list, never the process's: no option reaches it.
char programName[] = "kit";
char* programArgs[] = {programName, nullptr};
}  // namespace

ofAppGlutWindow::ofAppGlutWindow() {
    ofKit().frame = {};
    ofKit().input.buttonInUse = 0;
}

void ofAppGlutWindow::setupOpenGL(int w, int h, int screenMode) {
    int argc = 1;
    glutInit(&argc, programArgs);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);

    auto& size = ofKit().size;
    size.mode = screenMode;
    glutInitWindowSize(w, h);
    glutCreateWindow("");
    // The size GLUT reports, not w and h, becomes the requested size too, so the reshape in the
    // first display asks for what the window had here.
    size.requestedWidth = size.width = glutGet(GLUT_WINDOW_WIDTH);
    size.requestedHeight = size.height = glutGet(GLUT_WINDOW_HEIGHT);
}

void ofAppGlutWindow::initializeWindow() {
    glutMouseFunc(mouse_cb);
    glutMotionFunc(motion_cb);
    glutPassiveMotionFunc(passive_motion_cb);
    glutIdleFunc(idle_cb);
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard_cb);
    glutKeyboardUpFunc(keyboard_up_cb);
    glutSpecialFunc(special_key_cb);
    glutSpecialUpFunc(special_key_up_cb);
    glutReshapeFunc(resize_cb);
    glutDragEventFunc(dragEvent);
}

// The application argument goes unused: the notifications find it through ofGetAppPtr, so ofRunApp
// must have installed it already.
void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp*) {
    ofNotifySetup();
    ofNotifyUpdate();
    glutMainLoop();
}

void ofAppGlutWindow::display() {
    const auto& size = ofKit().size;
    if (ofGetFrameNum() == 0 && size.mode == OF_WINDOW) {
        glutReshapeWindow(size.requestedWidth, size.requestedHeight);
        SetSystemUIMode(kUIModeNormal, 0);
    }
    // The size of GLUT's latest reshape report; asking GLUT again costs a server round trip.
    ofFrameDisplay(size.width, size.height);
    // Swap before counting: the count opens the gate for pointer reports, which must wait until a
    // frame has been presented.
    glutSwapBuffers();
    ofFrameShown();
}

void ofAppGlutWindow::idle_cb() {
    ofFrameIdle();
    glutPostRedisplay();
}

void ofAppGlutWindow::mouse_cb(int button, int state, int x, int y) {
    ofReportMouseButton(button, state, x, y);
}
void ofAppGlutWindow::motion_cb(int x, int y) { ofReportMouseMotion(x, y); }
void ofAppGlutWindow::passive_motion_cb(int x, int y) { ofReportMousePassiveMotion(x, y); }

// Keys never move the pointer: the position GLUT sends with them is dropped.
void ofAppGlutWindow::keyboard_cb(unsigned char key, int, int) { ofNotifyKeyPressed(ofKeyFromChar(key)); }
void ofAppGlutWindow::keyboard_up_cb(unsigned char key, int, int) { ofNotifyKeyReleased(ofKeyFromChar(key)); }
// GLUT numbers special keys apart from characters (F1 is 1, and so is Ctrl-A), hence the separate
// conversion.
void ofAppGlutWindow::special_key_cb(int key, int, int) { ofNotifyKeyPressed(ofKeyFromSpecial(key)); }
void ofAppGlutWindow::special_key_up_cb(int key, int, int) { ofNotifyKeyReleased(ofKeyFromSpecial(key)); }

void ofAppGlutWindow::resize_cb(int w, int h) { ofReportWindowResized(w, h); }

void ofAppGlutWindow::dragEvent(char** names, int howManyFiles, int dragX, int dragY) {
    ofReportFileDrop(names, howManyFiles, dragX, dragY);
}
