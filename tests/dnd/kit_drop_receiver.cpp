// A kit application whose dragEvent reports each record on stdout: "window ID" on the first
// frame, then per drop "drop COUNT", a "path P" line per file and "at X Y" (the record's
// position, top-left origin).
#include <GL/glx.h>

#include <cstdio>

#include "ofMain.h"

namespace {

class DropReporter : public ofBaseApp {
public:
    void draw() override {
        if (ofGetFrameNum() == 0) {
            std::printf("window %lu\n", static_cast<unsigned long>(glXGetCurrentDrawable()));
            std::fflush(stdout);
        }
    }
    void dragEvent(ofDragInfo info) override {
        std::printf("drop %zu\n", info.files.size());
        for (const std::string& f : info.files) std::printf("path %s\n", f.c_str());
        std::printf("at %g %g\n", info.position.x, info.position.y);
        std::fflush(stdout);
    }
};

}  // namespace

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 320, 240, OF_WINDOW);
    ofRunApp(new DropReporter);
}
