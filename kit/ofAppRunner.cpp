/*
 * Starts the application, steps its frames and ends it, with the state kept in ofKit().
 * ofSetupOpenGL has to come before ofRunApp, which installs callbacks and loops only if a window
 * is already stored.
 */
#include "ofAppRunner.h"

#include <GL/glew.h>

#include <cstdlib>

#include "movieLibrary.h"
#include "ofGLRenderer.h"
#include "ofGraphics.h"
#include "ofKitState.h"
#include "ofLog.h"
#include "ofMath.h"
#include "ofUtils.h"
#include "soundLibrary.h"

void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode) {
    ofProtectStandardStreams();
    // The empty deleter lets the caller keep ownership, even of a window on its stack; the window
    // must outlive the run.
    ofKit().run.window = ofPtr<ofAppBaseWindow>(window, [](ofAppBaseWindow*) {});
    window->setupOpenGL(w, h, screenMode);

    // GLEW needs a current GL context, so this follows the window's creation, and the flag counts
    // only if set before glewInit.
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    if (err != GLEW_OK) {
        ofLog(OF_LOG_ERROR, "Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(err)));
    }
    ofSetCurrentRenderer(std::make_shared<ofGLRenderer>());
}

void ofRunApp(ofBaseApp* app) {
    auto& run = ofKit().run;
    // Owned from here on, even if taking it over throws: shared_ptr deletes it then.
    run.OFSAptr = ofPtr<ofBaseApp>(app);
    app->mouseX = 0;
    app->mouseY = 0;

    ofSetWorkingDirectoryToDefault();
    // With a loop that never returns, std::exit is what leads to the application's exit(), through
    // this registration.
    std::atexit(ofExitCallback);
    if (run.window) run.window->initializeWindow();
    ofSeedRandom();
    ofResetElapsedTimeCounter();
    if (run.window) run.window->runAppViaInfiniteLoop(app);
}

ofBaseApp* ofGetAppPtr() { return ofKit().run.OFSAptr.get(); }

void ofExitApp() {
    ofLog(OF_LOG_VERBOSE, "App is being terminated!");
    std::exit(0);
}

void ofExitCallback() {
    // Neither service is started by this kit's users; each closes only what was opened.
    if (soundLibraryIsOpen()) soundLibraryClose();
    if (movieLibraryIsOpen()) movieLibraryClose();
    ofNotifyExit();
}

int ofGetWidth() { return ofKit().size.width; }
int ofGetHeight() { return ofKit().size.height; }
float ofGetFrameRate() { return ofKit().frame.rate; }
int ofGetFrameNum() { return ofKit().frame.count; }

void ofFrameIdle() {
    auto& frame = ofKit().frame;
    float now = ofGetElapsedTimef();
    // The interval runs from one idle call to the next, and the figure is refreshed before update
    // so that update reads the new one.
    frame.rate = ofSmoothFrameRate(frame.rate, now - frame.timeThen);
    frame.timeThen = now;
    ofNotifyUpdate();
}

void ofFrameDisplay(int width, int height) {
    ofSetupFrame(width, height);
    ofNotifyDraw();
}

void ofFrameShown() { ++ofKit().frame.count; }
