#pragma once
// All of the kit's global state, in one place: read it here, reset it here in tests.

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"
#include "ofBaseRenderer.h"
#include "ofEvents.h"
#include "ofLog.h"
#include "ofTypes.h"

struct ofKitState {
    struct Run {
        ofPtr<ofAppBaseWindow> window;  // the caller's window; its deleter does nothing
        ofPtr<ofBaseApp> OFSAptr;       // the application, owned from ofRunApp to process exit
    } run;

    struct Size {
        int width = 0, height = 0;                    // as GLUT last reported them
        int requestedWidth = 0, requestedHeight = 0;  // as GLUT reported them at creation
        int mode = OF_WINDOW;
    } size;

    struct Frame {
        int count = 0;        // frames displayed; pointer reports wait for the first
        float rate = 60.0f;   // smoothed updates per second
        float timeThen = 0;   // clock reading at the previous idle call
    } frame;

    struct Clock {
        long long startMillis = 0;
    } clock;

    struct Input {
        static constexpr int kKeyCodes = 512;
        bool held[kKeyCodes] = {};
        int buttonInUse = 0;
        bool escapeQuits = true;
    } input;

    struct Graphics {
        ofPtr<ofBaseRenderer> renderer;
        ofStyle style;
        bool autoBackground = true;
    } graphics;

    struct Log {
        ofLogLevel level = OF_LOG_WARNING;
    } log;

    ofCoreEvents events;
};

ofKitState& ofKit();

// Back to the state before start-up, for tests. Listeners and the owned application go too.
void ofResetKitState();
