#pragma once
// What the runner needs of a window: create it with a GL context, install its callbacks, run.

class ofBaseApp;

class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;
    virtual void setupOpenGL(int w, int h, int screenMode) = 0;
    virtual void initializeWindow() = 0;
    virtual void runAppViaInfiniteLoop(ofBaseApp* app) = 0;
};
