#pragma once
// The sketch in the kit's run loop without a window: the application installed as the kit's
// own, a recording renderer, and the loop's steps (idle, display, frame shown) called by hand.
// Standard output goes to /dev/null meanwhile, so the frame-rate lines cost what they cost
// on a pipe, minus the write.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "RecordingRenderer.h"
#include "ofKitState.h"
#include "ofMain.h"
#include "testApp.h"

class FrameLoop {
public:
    explicit FrameLoop(int width = 1024, int height = 768) : width_(width), height_(height) {
        std::fflush(stdout);
        savedStdout_ = dup(STDOUT_FILENO);
        int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(devNull, STDOUT_FILENO);
        close(devNull);

        ofResetKitState();
        ofKit().size.width = ofKit().size.requestedWidth = width;
        ofKit().size.height = ofKit().size.requestedHeight = height;
        recorder = std::make_shared<RecordingRenderer>();
        ofSetCurrentRenderer(recorder);
        app = new testApp;
        ofKit().run.OFSAptr = ofPtr<ofBaseApp>(app);
        std::srand(1);
        ofResetElapsedTimeCounter();
        // As the kit starts a run: setup, one update, then the first frame, after which
        // every buffer (stdio's, the recorder's) has been made.
        ofNotifySetup();
        ofNotifyUpdate();
        frame();
    }

    ~FrameLoop() {
        std::fflush(stdout);
        ofResetKitState();
        dup2(savedStdout_, STDOUT_FILENO);
        close(savedStdout_);
    }

    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // One idle call and one display, as GLUT makes them.
    void frame() {
        recorder->reset();
        ofFrameIdle();
        ofFrameDisplay(width_, height_);
        ofFrameShown();
    }

    testApp* app;  // owned by the kit
    std::shared_ptr<RecordingRenderer> recorder;

private:
    int width_, height_;
    int savedStdout_;
};
