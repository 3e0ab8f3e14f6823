/*
 * Gives an application its life-cycle, input and sound hooks, all with defaults, so a subclass may
 * override as few as it likes.
 */
#pragma once
// The application base: the kit calls an application only through these virtual operations.

#include "ofTypes.h"

// Overriding one audioIn overload hides the other from calls made through the subclass's own type;
// calls through this base still find both.
class ofBaseSoundInput {
public:
    virtual ~ofBaseSoundInput() = default;
    virtual void audioIn(float* input, int bufferSize, int nChannels, int deviceID,
                         unsigned long long tickCount);
    virtual void audioIn(float* input, int bufferSize, int nChannels);
    virtual void audioReceived(float* input, int bufferSize, int nChannels);
};

class ofBaseSoundOutput {
public:
    virtual ~ofBaseSoundOutput() = default;
    virtual void audioOut(float* output, int bufferSize, int nChannels, int deviceID,
                          unsigned long long tickCount);
    virtual void audioOut(float* output, int bufferSize, int nChannels);
    virtual void audioRequested(float* output, int bufferSize, int nChannels);
};

// Both bases have virtual destructors, so the kit can delete a subclass through an ofBaseApp
// pointer.
class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
public:
    ofBaseApp() : mouseX(0), mouseY(0) {}

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int w, int h);
    virtual void keyPressed(int key);
    virtual void keyReleased(int key);
    virtual void mouseMoved(int x, int y);
    virtual void mouseDragged(int x, int y, int button);
    virtual void mousePressed(int x, int y, int button);
    // Each release calls both overloads, the three-argument one first, so work placed in both runs
    // twice.
    virtual void mouseReleased() {}
    virtual void mouseReleased(int x, int y, int button);
    virtual void dragEvent(ofDragInfo dragInfo);
    virtual void gotMessage(ofMessage msg);

    // The last pointer position the kit stored, in window pixels from the top-left corner.
    int mouseX, mouseY;
};
