// The sketch as a user meets it: the real binary under a private Xvfb, real
// input through XTest, its pixels read back and its output collected.
#include <gtest/gtest.h>

#include "sketch_e2e.h"

#include <X11/Xutil.h>

#include <regex>

namespace {

using namespace std::chrono_literals;
using sketch::Point;

TEST_F(SketchE2E, StartsTheSameWhateverTheArgumentsAndEndsOnEscape) {
    // GLUT's own options among them: none may reach GLUT.
    ASSERT_NO_FATAL_FAILURE(start(
        {"-display", ":99", "-geometry", "10x10+300+200", "-iconic", "-gldebug", "foo"}, "/"));

    EXPECT_EQ(x.countTopLevelsOf(app->pid()), 1u);
    EXPECT_EQ(initialGeometry.width, kWidth);
    EXPECT_EQ(initialGeometry.height, kHeight);
    EXPECT_FALSE(initialGeometry.x == 300 && initialGeometry.y == 200) << "placed by -geometry";
    EXPECT_EQ(x.initialState(window).value_or(NormalState), NormalState) << "iconic";
    EXPECT_EQ(x.title(window), std::optional<std::string>(""));
    // The window comes before the run loop's set-up: look once frames are shown.
    ASSERT_TRUE(drawsOn());
    EXPECT_EQ(app->cwd(), binaryFolder()) << "started from /";

    // None but Escape ends the run.
    for (KeySym key : {XK_a, XK_Q, XK_F1, XK_F5, XK_Return, XK_space, XK_Tab, XK_BackSpace,
                       XK_Delete, XK_Left, XK_Shift_L}) {
        ASSERT_TRUE(x.keyDown(key)) << "no keycode for keysym " << key;
        EXPECT_TRUE(drawsOn()) << "with keysym " << key << " held";
        x.keyUp(key);
    }
    EXPECT_TRUE(drawsOn());
    EXPECT_TRUE(writesOn());

    x.tapKey(XK_Escape);
    auto status = app->waitExit();
    ASSERT_TRUE(status) << "still running after Escape\n" << app->describe();
    EXPECT_TRUE(status->success()) << app->describe();
    EXPECT_EQ(app->stderrText(), "");

    const auto lines = app->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Frame rate: 60.000000 ");
    const std::regex frameRate(R"(Frame rate: [0-9]+\.[0-9]{6} )");
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_TRUE(std::regex_match(lines[i], frameRate))
            << "line " << i << ": |" << lines[i] << "|";
    EXPECT_EQ(app->stdoutText().back(), '\n') << "last line cut off";
}

// One run, step by step: the shared vertex is only ever where the last
// accepted pointer report put it.
TEST_F(SketchE2E, SharedVertexFollowsThePointer) {
    // The pointer waits inside the window area before the window exists: it
    // sends nothing until it moves, so the sketch has no report of it.
    const Point waiting{600, 450};
    x.movePointerOnRoot(waiting.x, waiting.y);
    ASSERT_NO_FATAL_FAILURE(start());
    {
        SCOPED_TRACE("before any pointer report: the top-left corner");
        EXPECT_TRUE(showsVertex({0, 0}, {waiting}));
    }
    {
        SCOPED_TRACE("a press with no motion before it");
        x.buttonDown(1);
        EXPECT_TRUE(showsVertex(waiting, {{0, 0}}));
    }
    const Point dragged{250, 200};
    {
        SCOPED_TRACE("a drag");
        x.movePointer(window, dragged.x, dragged.y);
        EXPECT_TRUE(showsVertex(dragged, {waiting}));
        x.buttonUp(1);
    }
    const Point moved{800, 250};
    {
        SCOPED_TRACE("a move with no button held");
        x.movePointer(window, moved.x, moved.y);
        EXPECT_TRUE(showsVertex(moved, {dragged}));
    }
    {
        SCOPED_TRACE("keys other than Escape");
        for (KeySym key : {XK_a, XK_F5, XK_Return, XK_Right}) x.tapKey(key);
        EXPECT_TRUE(drawsOn());
        EXPECT_TRUE(showsVertex(moved, {dragged}));
        EXPECT_EQ(x.geometry(window).width, kWidth);
        EXPECT_EQ(x.geometry(window).height, kHeight);
    }
    {
        SCOPED_TRACE("a drag from inside out of the window");
        x.buttonDown(1);
        const Point inside{900, 700}, outside{1150, 650};  // right of the window, on the screen
        x.movePointer(window, inside.x, inside.y);
        EXPECT_TRUE(showsVertex(inside, {moved}));
        x.movePointer(window, outside.x, outside.y);
        EXPECT_TRUE(showsVertex(outside, {inside}));

        SCOPED_TRACE("its release, outside, somewhere no motion was reported");
        // Moving the window moves the pointer relative to it without a motion event.
        x.moveWindow(window, 0, 550);
        x.buttonUp(1);
        x.moveWindow(window, 0, 0);
        EXPECT_TRUE(showsVertex({outside.x, outside.y - 550}, {outside}));
    }
    EXPECT_TRUE(endsOnEscape());
}

TEST_F(SketchE2E, KeepsDrawingThroughResizes) {
    ASSERT_NO_FATAL_FAILURE(start());
    x.movePointer(window, 700, 500);
    EXPECT_TRUE(showsVertex({700, 500}, {{0, 0}}));

    x.resize(window, 500, 400);
    ASSERT_TRUE(x.waitForSize(window, 500, 400));
    EXPECT_TRUE(drawsOn());
    // Drawn at the new size: window pixels, from the top-left corner, unscaled;
    // not where a viewport or a projection left at the old size would put it.
    x.movePointer(window, 250, 200);
    EXPECT_TRUE(showsVertex({250, 200}, {{250, 200 - (kHeight - 400)},
                                         {250 * 500 / kWidth, 200 * 400 / kHeight}}));

    x.resize(window, 1, 1);
    ASSERT_TRUE(x.waitForSize(window, 1, 1));
    EXPECT_TRUE(writesOn());

    x.resize(window, kWidth, kHeight);
    ASSERT_TRUE(x.waitForSize(window, kWidth, kHeight));
    EXPECT_TRUE(drawsOn());
    EXPECT_TRUE(writesOn());
    x.movePointer(window, 900, 600);
    EXPECT_TRUE(showsVertex({900, 600}, {{250, 200}}));
    EXPECT_TRUE(endsOnEscape());
}

}  // namespace
