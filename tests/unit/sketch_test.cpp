/*
 * Exercises the sketch object's setup, update and draw directly, with no window. Setup fills the
 * triangle records from the C library generator, update moves the free vertices and prints the
 * frame rate, and draw sends a colour and a triangle per record to the current renderer. A
 * recording renderer stands in for the real one, so the tests read back its calls. Window size,
 * frame rate and pointer fields are set by hand where a test needs them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "RecordingRenderer.h"
#include "ofKitState.h"
#include "testApp.h"

namespace {
class Sketch : public ::testing::Test {
protected:
    void SetUp() override {
        ofResetKitState();
        ofKit().size.width = 1024;
        ofKit().size.height = 768;
        recorder = std::make_shared<RecordingRenderer>();
        ofSetCurrentRenderer(recorder);
        // Clears whatever installing the renderer may have recorded, so call counts in the tests
        // start from zero.
        recorder->reset();
    }
    void TearDown() override { ofResetKitState(); }

    // Puts every record at rest in the middle, so one test can watch a single coordinate.
    void still() {
        // The order is x1, y1, x2, y2, the four velocities in the same order, then green. With
        // zero velocity a record stays at 10,10, inside the window sizes used together with this
        // helper, except the negative width, where flipping a zero changes nothing of note.
        for (TriangleState& t : app.triangles) t = {10, 10, 10, 10, 0, 0, 0, 0, 0};
    }

    // Runs update with standard output captured; returns what it printed.
    std::string updateCaptured() {
        ::testing::internal::CaptureStdout();
        app.update();
        // The frame rate line may still sit in the stdio buffer, so it is pushed out before the
        // capture is read.
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    testApp app;
    std::shared_ptr<RecordingRenderer> recorder;
};

// Compares representations, because == calls 0.0 and -0.0 equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(Sketch, SetupDrawsNineValuesPerRecordInFieldOrder) {
    std::srand(1234);
    // 50 records of 9 draws each make 450 values.
    int r[450];
    for (int& v : r) v = std::rand();

    std::srand(1234);
    app.setup();
    for (int k = 0; k < testApp::kTriangles; ++k) {
        SCOPED_TRACE(k);
        const TriangleState& t = app.triangles[k];
        // Record k starts at draw 9k, so record 2 reads values 18 to 26. A draw added or reordered
        // in setup would shift the values that follow it.
        const int* d = r + 9 * k;
        EXPECT_EQ(t.x1, ofRandomScaleRange(0, 1024, d[0]));
        EXPECT_EQ(t.y1, ofRandomScaleRange(0, 768, d[1]));
        EXPECT_EQ(t.x2, ofRandomScaleRange(0, 1024, d[2]));
        EXPECT_EQ(t.y2, ofRandomScaleRange(0, 768, d[3]));
        EXPECT_EQ(t.vx1, ofRandomfScale(d[4]));
        EXPECT_EQ(t.vy1, ofRandomfScale(d[5]));
        EXPECT_EQ(t.vx2, ofRandomfScale(d[6]));
        EXPECT_EQ(t.vy2, ofRandomfScale(d[7]));
        EXPECT_EQ(t.green, static_cast<int>(ofRandomScale(255, d[8])));
    }
    EXPECT_EQ(app.mouseX, 0);
    EXPECT_EQ(app.mouseY, 0);
}

TEST_F(Sketch, SetupSetsBlackBackgroundAlphaBlendingAndSmoothing) {
    app.setup();
    const ofStyle& style = ofGetStyle();
    EXPECT_EQ(style.background.r, 0);
    EXPECT_EQ(style.background.g, 0);
    EXPECT_EQ(style.background.b, 0);
    EXPECT_EQ(style.background.a, 255);
    EXPECT_EQ(style.blendingMode, OF_BLENDMODE_ALPHA);
    EXPECT_TRUE(style.smoothing);
    EXPECT_TRUE(style.bFill);
    ASSERT_EQ(recorder->calls.size(), 1u);  // nothing drawn, only the blend mode
    EXPECT_EQ(recorder->calls[0].kind, RenderCall::Blend);
}

// A draw over a zero width takes no value from the generator. The first record therefore uses 7
// values instead of 9: y1 gets r[0], y2 gets r[1], the velocities get r[2] to r[5] and green gets
// r[6].
TEST_F(Sketch, SetupInAZeroWidthWindowShiftsTheDrawsUp) {
    ofKit().size.width = 0;
    std::srand(99);
    int r[7];
    for (int& v : r) v = std::rand();

    std::srand(99);
    app.setup();
    const TriangleState& t = app.triangles[0];
    EXPECT_EQ(t.x1, 0.0f);
    EXPECT_EQ(t.x2, 0.0f);
    EXPECT_EQ(t.y1, ofRandomScaleRange(0, 768, r[0]));
    EXPECT_EQ(t.y2, ofRandomScaleRange(0, 768, r[1]));
    EXPECT_EQ(t.vx1, ofRandomfScale(r[2]));
    EXPECT_EQ(t.green, static_cast<int>(ofRandomScale(255, r[6])));
}

// One start, a number of updates and the expected end for a single coordinate; the rest of the
// records stay still.
struct EdgeCase {
    const char* name;
    float x, vx;       // the first free vertex's x and x velocity
    int width;
    int updates;
    float wantX, wantVx;
};

// An update moves the coordinate first, then flips the velocity if the new position lies strictly
// outside, without pulling it back. From 0.5 at -1 it reaches -0.5 and flips to 1, and the next
// update returns it to 0.5. From 900 in a 100-wide window it flips at each step, so it swings
// between 900 and 900.5.
TEST_F(Sketch, EdgeTestsAreStrictAndNeverClamp) {
    const EdgeCase cases[] = {
        {"lands exactly on 0", 1, -1, 1024, 1, 0, -1},
        {"lands exactly on the width", 1023, 1, 1024, 1, 1024, 1},
        {"crosses 0 and bounces", 0.5f, -1, 1024, 1, -0.5f, 1},
        {"crosses 0 and comes back", 0.5f, -1, 1024, 2, 0.5f, 1},
        {"crosses the width and comes back", 1023.5f, 1, 1024, 2, 1023.5f, -1},
        {"beyond a shrunken edge, heading away: steps back and forth", 900, 0.5f, 100, 3, 900.5f, -0.5f},
        {"beyond a shrunken edge, heading away: two steps later the same", 900, 0.5f, 100, 4, 900, 0.5f},
        {"within one step beyond, heading in: comes back", 100.5f, -1, 100, 1, 99.5f, -1},
        {"within one step beyond, heading away: stays out", 100.5f, 1, 100, 2, 100.5f, 1},
        {"negated once even when both bounds fail", -1, -0.25f, -10, 1, -1.25f, 0.25f},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The records carry over from the previous case, so they are put back before the next one.
        still();
        ofKit().size.width = c.width;
        app.triangles[0].x1 = c.x;
        app.triangles[0].vx1 = c.vx;
        for (int i = 0; i < c.updates; ++i) updateCaptured();
        EXPECT_EQ(app.triangles[0].x1, c.wantX);
        EXPECT_EQ(app.triangles[0].vx1, c.wantVx);
    }
}

// One update takes the first vertex to 100.5, 50.5, past both limits, so both velocities flip. The
// second reaches 50.5, -0.5, so its y velocity alone flips.
TEST_F(Sketch, EachCoordinateIsTestedOnItsOwn) {
    still();
    ofKit().size.width = 100;
    ofKit().size.height = 50;
    TriangleState& t = app.triangles[3];
    t = {99.5f, 49.5f, 50, 0.5f, 1, 1, 0.5f, -1, 7};  // first vertex crosses a corner
    updateCaptured();
    EXPECT_EQ(t.vx1, -1);
    EXPECT_EQ(t.vy1, -1);
    EXPECT_EQ(t.vx2, 0.5f);  // second vertex: x inside, y crosses 0
    EXPECT_EQ(t.vy2, 1);
    EXPECT_EQ(t.x2, 50.5f);
    EXPECT_EQ(t.y2, -0.5f);
    EXPECT_EQ(t.green, 7);
}

// Comparisons with NaN are false, so neither edge test fires and the velocity keeps its sign.
TEST_F(Sketch, NotANumberNeverBounces) {
    still();
    float nan = std::numeric_limits<float>::quiet_NaN();
    app.triangles[0].y2 = nan;
    app.triangles[0].vy2 = 0.75f;
    updateCaptured();
    EXPECT_TRUE(std::isnan(app.triangles[0].y2));
    EXPECT_EQ(app.triangles[0].vy2, 0.75f);
}

// At 200 in a 100-wide window the edge test fires on each update, and negating zero changes
// nothing but the sign bit. Hence the bitwise comparison.
TEST_F(Sketch, AZeroVelocityBeyondAnEdgeAlternatesItsSign) {
    still();
    ofKit().size.width = 100;
    app.triangles[0].x1 = 200;
    app.triangles[0].vx1 = 0.0f;
    updateCaptured();
    EXPECT_TRUE(sameBits(app.triangles[0].vx1, -0.0f));
    updateCaptured();
    EXPECT_TRUE(sameBits(app.triangles[0].vx1, 0.0f));
    EXPECT_EQ(app.triangles[0].x1, 200);
}

// A bounce negates a velocity and does no other arithmetic on it, so its magnitude must keep the
// same bits however often it flips and however the window changes.
TEST_F(Sketch, MagnitudesAndGreenLevelsLastThroughAHundredThousandFrames) {
    std::srand(5);
    app.setup();
    TriangleState start[testApp::kTriangles];
    // Snapshot of the records as setup left them, compared after the loop.
    std::memcpy(start, app.triangles, sizeof start);

    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 100000; ++i) {
        if (i == 5000) ofKit().size = {300, 200, 1024, 768, OF_WINDOW};  // shrink, then grow
        if (i == 60000) ofKit().size = {1500, 900, 1024, 768, OF_WINDOW};
        app.update();
        // Without this the log would grow by 100 calls a frame, ten million by the end.
        recorder->reset();
        app.draw();
    }
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();

    for (int k = 0; k < testApp::kTriangles; ++k) {
        const TriangleState& a = start[k];
        const TriangleState& b = app.triangles[k];
        EXPECT_TRUE(sameBits(std::fabs(a.vx1), std::fabs(b.vx1)));
        EXPECT_TRUE(sameBits(std::fabs(a.vy1), std::fabs(b.vy1)));
        EXPECT_TRUE(sameBits(std::fabs(a.vx2), std::fabs(b.vx2)));
        EXPECT_TRUE(sameBits(std::fabs(a.vy2), std::fabs(b.vy2)));
        EXPECT_EQ(a.green, b.green);
    }
}

TEST_F(Sketch, EveryUpdatePrintsOneFrameRateLine) {
    still();
    EXPECT_EQ(updateCaptured(), "Frame rate: 60.000000 \n");
    // No frames are being timed here, so the rate is stored directly; update prints what is
    // stored.
    ofKit().frame.rate = ofSmoothFrameRate(60, 0.25f);
    EXPECT_EQ(updateCaptured(), "Frame rate: 54.400002 \n");
}

// Two calls per record give 100 in all: record 3 has its colour at index 6 and its triangle at
// index 7. The order matters because a colour applies to the triangle drawn after it.
TEST_F(Sketch, DrawAlternatesColourAndTriangleInRecordOrder) {
    std::srand(3);
    app.setup();
    app.mouseX = 512;
    app.mouseY = 384;
    recorder->reset();
    app.draw();

    ASSERT_EQ(recorder->calls.size(), 100u);
    for (int k = 0; k < testApp::kTriangles; ++k) {
        SCOPED_TRACE(k);
        const TriangleState& t = app.triangles[k];
        const RenderCall& colour = recorder->calls[2 * k];
        const RenderCall& tri = recorder->calls[2 * k + 1];
        ASSERT_EQ(colour.kind, RenderCall::Color);
        EXPECT_EQ(colour.v[0], 255);
        EXPECT_EQ(colour.v[1], t.green);
        EXPECT_EQ(colour.v[2], 0);
        EXPECT_EQ(colour.v[3], 100);
        ASSERT_EQ(tri.kind, RenderCall::Triangle);
        // The third corner is the pointer position, and z is 0 at all three corners.
        const float want[9] = {t.x1, t.y1, 0, t.x2, t.y2, 0, 512.0f, 384.0f, 0};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(tri.v[i], want[i]) << i;
    }
}

// Nothing is clipped or skipped: points off the window and a triangle with no area reach the
// renderer as they are. Odd indices hold triangles, so 1 and 3 belong to records 0 and 1, and
// index 2 is the colour of record 1.
TEST_F(Sketch, DrawPassesOutsidePointsAndDegenerateTrianglesUnchanged) {
    still();
    app.triangles[0] = {-5, 2000, 7, 7, 0, 0, 0, 0, 0};
    app.mouseX = -40;
    app.mouseY = 7;
    app.triangles[1] = {-40, 7, 7, 7, 0, 0, 0, 0, 255};  // on the pointer and collinear with it
    app.draw();
    ASSERT_EQ(recorder->calls.size(), 100u);
    const float want0[9] = {-5, 2000, 0, 7, 7, 0, -40, 7, 0};
    const float want1[9] = {-40, 7, 0, 7, 7, 0, -40, 7, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(recorder->calls[1].v[i], want0[i]) << i;
        EXPECT_EQ(recorder->calls[3].v[i], want1[i]) << i;
    }
    EXPECT_EQ(recorder->calls[2].v[1], 255);
}
}  // namespace
