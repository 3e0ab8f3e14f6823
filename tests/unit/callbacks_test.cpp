/*
 * Feeds window callbacks by hand and compares the text log of a recording application with the
 * expected calls. A callback updates the state held by ofKit(), calls the application's handler
 * and, for presses, then runs the registered listeners. Pointer reports count once ofFrameShown()
 * has run, so tests that need them call firstFrameShown() first. The kit state is global, which is
 * why the fixture resets it on both sides of a test.
 */
#include <gtest/gtest.h>

#include <GL/glut.h>

#include <string>
#include <vector>

#include "RecordingApp.h"
#include "ofKitState.h"

// The window's GLUT callbacks, driven directly: they only translate GLUT's arguments, so the
// kit's rules run here exactly as they do under GLUT's main loop.
namespace {
using W = ofAppGlutWindow;
using Calls = std::vector<std::string>;

class Callbacks : public ::testing::Test {
protected:
    void SetUp() override {
        ofResetKitState();
        app = new RecordingApp;
        // The kit's pointer owns the object from here on. The raw app pointer is a borrowed view
        // for the assertions and must not be deleted by a test.
        ofKit().run.OFSAptr = ofPtr<ofBaseApp>(app);
        ofKit().size = {1024, 768, 1024, 768, OF_WINDOW};
    }
    void TearDown() override { ofResetKitState(); }

    void firstFrameShown() { ofFrameShown(); }
    // Hands over the log and leaves an empty one behind, so a second take() in the same test sees
    // just the calls made in between.
    Calls take() { return std::exchange(app->calls, {}); }

    RecordingApp* app = nullptr;
};

// Characters keep their codes, while special keys get 256 added: F1 is 1 and arrives as 257, 27
// arrives as 283, and the left arrow, 100, arrives as 356.
TEST_F(Callbacks, KeyCodesOnBothRoutes) {
    W::keyboard_cb(127, 5, 5);
    W::keyboard_cb(128, 5, 5);
    W::keyboard_cb(255, 5, 5);
    W::keyboard_up_cb(200, 5, 5);  // a release whose press never came
    W::special_key_cb(GLUT_KEY_F1, 5, 5);
    W::special_key_cb(27, 5, 5);   // a special code of 27 is not Escape
    W::special_key_up_cb(GLUT_KEY_LEFT, 5, 5);
    EXPECT_EQ(take(), (Calls{"keyPressed 127 @0,0", "keyPressed 128 @0,0", "keyPressed 255 @0,0",
                             "keyReleased 200 @0,0", "keyPressed 257 @0,0", "keyPressed 283 @0,0",
                             "keyReleased 356 @0,0"}));
    EXPECT_EQ(app->mouseX, 0);  // a key's position never reaches the pointer fields
    EXPECT_TRUE(ofGetKeyPressed(128));
    EXPECT_TRUE(ofGetKeyPressed(283));
    EXPECT_FALSE(ofGetKeyPressed(200));
    // The left arrow was released without a press, so its code 356 must not read as held.
    EXPECT_FALSE(ofGetKeyPressed(GLUT_KEY_LEFT | 256));
}

TEST_F(Callbacks, PointerReportsWaitForTheFirstFrame) {
    W::passive_motion_cb(10, 20);
    W::mouse_cb(GLUT_RIGHT_BUTTON, GLUT_DOWN, 30, 40);
    W::motion_cb(50, 60);
    W::mouse_cb(GLUT_RIGHT_BUTTON, GLUT_UP, 70, 80);
    W::resize_cb(300, 200);  // reshapes are not held back
    EXPECT_EQ(take(), (Calls{"windowResized 300 200 300 200 @0,0"}));
    EXPECT_EQ(app->mouseX, 0);
    EXPECT_EQ(app->mouseY, 0);

    firstFrameShown();
    // The right button is 2. Had the dropped press been recorded, this drag would report 2 instead
    // of 0.
    W::motion_cb(1, 2);  // the dropped press left the recorded button at 0
    EXPECT_EQ(take(), (Calls{"mouseDragged 1 2 0 @0,0"}));
}

// The figures after @ are the pointer fields as the handler found them. The press at 30,40
// therefore logs @10,20, left by the move, and the drag that follows logs @30,40.
TEST_F(Callbacks, HandlersSeeThePreviousPositionAndTheKitStoresTheNewOneAfter) {
    firstFrameShown();
    W::passive_motion_cb(10, 20);
    W::mouse_cb(GLUT_LEFT_BUTTON, GLUT_DOWN, 30, 40);  // no motion before the press
    W::motion_cb(-15, 900);                            // outside the window, stored as it comes
    W::mouse_cb(GLUT_LEFT_BUTTON, GLUT_UP, 2000, -3);
    // One release calls two handlers, with and without arguments, and both run before the new
    // position is stored.
    EXPECT_EQ(take(), (Calls{"mouseMoved 10 20 @0,0", "mousePressed 30 40 0 @10,20",
                             "mouseDragged -15 900 0 @30,40", "mouseReleased 2000 -3 0 @-15,900",
                             "mouseReleased() @-15,900"}));
    EXPECT_EQ(app->mouseX, 2000);
    EXPECT_EQ(app->mouseY, -3);
}

TEST_F(Callbacks, AReleaseWhosePressWasDroppedStillArrives) {
    W::mouse_cb(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 1, 1);
    firstFrameShown();
    W::mouse_cb(GLUT_MIDDLE_BUTTON, GLUT_UP, 8, 9);
    EXPECT_EQ(take(), (Calls{"mouseReleased 8 9 1 @0,0", "mouseReleased() @0,0"}));
    EXPECT_EQ(app->mouseX, 8);
    EXPECT_EQ(app->mouseY, 9);
}

// One recorded button serves all drags. Pressing right sets it to 2, and releasing left sets it to
// 0 although right is still down.
TEST_F(Callbacks, DragsReportTheButtonOfTheLatestPressOrRelease) {
    firstFrameShown();
    W::mouse_cb(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
    W::mouse_cb(GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, 0);
    W::motion_cb(1, 1);
    W::mouse_cb(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);  // the right button is still held
    W::motion_cb(2, 2);
    Calls calls = take();
    // The two presses fill entries 0 and 1. The release adds two entries, 3 and 4, so the second
    // drag is entry 5.
    EXPECT_EQ(calls[2], "mouseDragged 1 1 2 @0,0");
    EXPECT_EQ(calls[5], "mouseDragged 2 2 0 @0,0");
}

// The fixture starts at 1024 by 768, so 640 and 1 can come from this call alone.
TEST_F(Callbacks, AReshapeStoresTheSizeBeforeTheHandlerRuns) {
    W::resize_cb(640, 1);
    EXPECT_EQ(take(), (Calls{"windowResized 640 1 640 1 @0,0"}));
    EXPECT_EQ(ofGetWidth(), 640);
    EXPECT_EQ(ofGetHeight(), 1);
}

// The y coordinate is flipped against the height in force at the time of the drop: 768 - 100 gives
// 668, and after the height changes, 200 - 50 gives 150. A count of zero or below yields a record
// without paths.
TEST_F(Callbacks, DropsBuildTheRecordFromTheCurrentHeight) {
    char a[] = "/tmp/a b.txt", b[] = "/missing/ü", c[] = "/tmp";
    char* paths[] = {a, b, c};
    W::dragEvent(paths, 3, 12, 0);
    W::dragEvent(paths, 0, 5, 768);
    W::dragEvent(paths, -2, 5, 100);
    ofKit().size.height = 200;
    W::dragEvent(paths, 1, 5, 50);
    EXPECT_EQ(take(), (Calls{"dragEvent 12,768,0 [/tmp/a b.txt] [/missing/ü] [/tmp]",
                             "dragEvent 5,0,0", "dragEvent 5,668,0", "dragEvent 5,150,0 [/tmp/a b.txt]"}));
}

struct Listener {
    std::vector<std::string>* log;
    const char* name;
    ofBaseApp* app;
    // Logs the stored pointer x beside the event's own x; equal figures show that the store came
    // before the listeners.
    void onPress(ofMouseEventArgs& a) {
        log->push_back(std::string(name) + " " + std::to_string(a.x) + " stored " + std::to_string(app->mouseX));
    }
};

TEST_F(Callbacks, ListenersRunAfterTheHandlerAndTheStoreInRegistrationOrder) {
    firstFrameShown();
    std::vector<std::string> log;
    Listener first{&log, "first", app}, second{&log, "second", app};
    ofAddListener(ofEvents().mousePressed, &first, &Listener::onPress);
    ofAddListener(ofEvents().mousePressed, &second, &Listener::onPress);
    W::mouse_cb(GLUT_LEFT_BUTTON, GLUT_DOWN, 33, 44);
    // Removal goes by object as well as method, so the second listener, which shares the method,
    // still hears the next press.
    ofRemoveListener(ofEvents().mousePressed, &first, &Listener::onPress);
    W::mouse_cb(GLUT_LEFT_BUTTON, GLUT_DOWN, 55, 66);
    EXPECT_EQ(log, (std::vector<std::string>{"first 33 stored 33", "second 33 stored 33", "second 55 stored 55"}));
    EXPECT_EQ(app->calls.front(), "mousePressed 33 44 0 @0,0");
}

TEST_F(Callbacks, NothingEverSendsAMessage) {
    firstFrameShown();
    W::keyboard_cb('m', 0, 0);
    W::passive_motion_cb(1, 1);
    W::resize_cb(10, 10);
    char* none[] = {nullptr};
    W::dragEvent(none, 0, 0, 0);
    for (const std::string& call : app->calls) EXPECT_EQ(call.find("gotMessage"), std::string::npos);
}

TEST_F(Callbacks, EscapeEndsTheProcessAfterKeyPressed) {
    // The overrides are private, yet the kit reaches them because it calls through ofBaseApp.
    class App : public ofBaseApp {
        void keyPressed(int key) override { std::fprintf(stderr, "keyPressed %d\n", key); }
        void keyReleased(int) override { std::fprintf(stderr, "keyReleased\n"); }
    };
    // The block runs in a child process, so the exit does not stop the test run. The pattern is
    // anchored at both ends, so a key release or the "still running" line in the output would fail
    // the test.
    EXPECT_EXIT(
        {
            ofKit().run.OFSAptr = ofPtr<ofBaseApp>(new App);
            W::special_key_cb(27, 0, 0);  // not Escape: goes on
            W::keyboard_cb(27, 0, 0);
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(0), "^keyPressed 283\nkeyPressed 27\n$");
}
}  // namespace
