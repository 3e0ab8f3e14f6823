/*
 * Runs the whole life of an application on a real window and checks the order of its stages from
 * what it prints to stderr. The first draw sends Escape, which ends the run through the exit
 * handler and the destructor.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "ofMain.h"
#include "xharness.h"

namespace {
// The real start-up on a real GLUT window, in a child process because the run ends the process.
class Witness : public ofBaseApp {
public:
    // Receives the first value the generator gives after srand(1); a different first value in
    // setup shows that start-up seeded it again.
    explicit Witness(int unseededFirst) : unseededFirst_(unseededFirst) {
        mouseX = 5;  // the kit puts the pointer back to (0, 0) when it takes the object over
        mouseY = 6;
    }
    ~Witness() override { say("destroyed"); }

    void setup() override {
        // readlink adds no terminator, so the buffer starts zeroed and its last byte is held back.
        char cwd[PATH_MAX], exe[PATH_MAX] = {};
        bool cwdOk = getcwd(cwd, sizeof cwd) && readlink("/proc/self/exe", exe, sizeof exe - 1) > 0 &&
                     ofFolderOfPath(exe) == cwd;
        bool seeded = std::rand() != unseededFirst_;
        std::fprintf(stderr, "setup %d,%d%s%s\n", mouseX, mouseY, seeded ? " seeded" : "",
                     cwdOk ? " cwd" : "");
    }
    void update() override {
        // Silent after the first draw, but a second update before it would print twice and break
        // the expected text.
        if (!drawn_) say("update");
    }
    void draw() override {
        if (drawn_) return;
        // Set before Escape is sent, so a further draw would return at once.
        drawn_ = true;
        say("draw");
        ofAppGlutWindow::keyboard_cb(27, 0, 0);
    }
    void keyPressed(int key) override { std::fprintf(stderr, "keyPressed %d\n", key); }
    void exit() override { say("exit"); }

private:
    static void say(const char* what) { std::fprintf(stderr, "%s\n", what); }
    int unseededFirst_;
    bool drawn_ = false;
};

TEST(StartUp, SetupOnceThenUpdateThenTheLoopUntilEscapeThenExitThenDelete) {
    // The server starts in the parent, and the child finds it through DISPLAY.
    xh::XServer server;
    EXPECT_EXIT(
        {
            setenv("DISPLAY", server.display().c_str(), 1);
            std::srand(1);
            int first = std::rand();
            std::srand(1);
            static ofAppGlutWindow window;
            ofSetupOpenGL(&window, 64, 48, OF_WINDOW);
            ofRunApp(new Witness(first));
        },
        ::testing::ExitedWithCode(0), "^setup 0,0 seeded cwd\nupdate\ndraw\nkeyPressed 27\nexit\ndestroyed\n$");
}
}  // namespace
