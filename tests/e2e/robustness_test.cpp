// The sketch under conditions a user or a shell can make: odd standard
// streams, floods of input, the window manager's close, the display going away.
#include <gtest/gtest.h>

#include "sketch_e2e.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <set>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The frame-rate lines reach a pipe in blocks of the C library's buffer; a
// write that fails shows only once a block is due. Comfortably more than one
// block at the frame rates seen under Xvfb.
constexpr xh::Ms kSomeBlocks{4000};

struct Streams {
    const char* name;
    xh::StdoutMode stdoutMode;
    xh::StdinMode stdinMode;
};

void PrintTo(const Streams& s, std::ostream* os) { *os << s.name; }

class OddStreams : public SketchE2E, public ::testing::WithParamInterface<Streams> {};

TEST_P(OddStreams, RunOnAndEndOnEscape) {
    xh::ProcessOptions options;
    options.stdoutMode = GetParam().stdoutMode;
    options.stdinMode = GetParam().stdinMode;
    ASSERT_NO_FATAL_FAILURE(start({}, "", options));
    xh::pause(kSomeBlocks);
    EXPECT_TRUE(drawsOn()) << app->describe();
    EXPECT_TRUE(endsOnEscape()) << app->describe();
    EXPECT_EQ(app->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sketch, OddStreams,
    ::testing::Values(Streams{"StdoutDevFull", xh::StdoutMode::DevFull, xh::StdinMode::DevNull},
                      Streams{"StdoutClosed", xh::StdoutMode::Closed, xh::StdinMode::DevNull},
                      Streams{"StdoutNoReader", xh::StdoutMode::BrokenPipe, xh::StdinMode::DevNull},
                      Streams{"StdinClosed", xh::StdoutMode::Pipe, xh::StdinMode::Closed}),
    [](const auto& info) { return std::string(info.param.name); });

class Robustness : public SketchE2E {};

TEST_F(Robustness, RunsOnWhenTheReaderOfItsOutputGoes) {
    // As in `sketch | head -1`: the reader takes the first line and leaves.
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(app->readLine(xh::Ms{40000})) << app->describe();
    const auto firstBlock = Clock::now() - started;
    app->closeStdout();
    // Two more blocks are due in this time, both into the broken pipe.
    xh::pause(std::chrono::duration_cast<xh::Ms>(2 * firstBlock) + 1000ms);
    EXPECT_TRUE(drawsOn()) << app->describe();
    EXPECT_TRUE(endsOnEscape()) << app->describe();
    EXPECT_EQ(app->stderrText(), "");
}

TEST_F(Robustness, SurvivesAStormOfInput) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Anything but Escape and Control, which makes Escape of '[' and '3'.
    std::vector<KeySym> keys = {XK_a,     XK_z,      XK_0,         XK_9,      XK_space,
                                XK_Return, XK_Tab,   XK_BackSpace, XK_Delete, XK_F1,
                                XK_F12,   XK_Left,   XK_Up,        XK_Home,   XK_Page_Down,
                                XK_Shift_L, XK_Alt_L, XK_bracketleft, XK_3};
    std::mt19937 rng(20240601);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::set<KeySym> keysDown;
    std::set<unsigned> buttonsDown;
    for (int i = 0; i < 4000; ++i) {
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:  // anywhere on the screen, in the window and out of it
            x.movePointerOnRoot(pick(server.width()) - 10, pick(server.height()) - 10);
            break;
        case 3: {
            KeySym k = keys[std::size_t(pick(int(keys.size())))];
            if (keysDown.count(k)) {
                x.keyUp(k);
                keysDown.erase(k);
            } else {
                x.keyDown(k);
                keysDown.insert(k);
            }
            break;
        }
        case 4:
            x.tapKey(keys[std::size_t(pick(int(keys.size())))]);
            break;
        case 5:
        case 6: {  // buttons 1 to 5, pressed and released in any order, some twice
            unsigned b = unsigned(1 + pick(5));
            if (pick(2)) {
                x.buttonDown(b);
                buttonsDown.insert(b);
            } else {
                x.buttonUp(b);
                buttonsDown.erase(b);
            }
            break;
        }
        case 7:
            if (pick(20) == 0) {
                // Down to nothing (the server refuses 0) and back.
                const int w[] = {0, 1, 2, 1, kWidth, 3000};
                x.resize(window, w[pick(6)], w[pick(6)]);
            } else {
                x.resize(window, 1 + pick(server.width()), 1 + pick(server.height()));
            }
            break;
        default:
            if (pick(50) == 0) xh::pause(50ms);  // let frames in between
            break;
        }
        ASSERT_TRUE(app->running()) << "after " << i << " events\n" << app->describe();
    }
    for (KeySym k : keysDown) x.keyUp(k);
    for (unsigned b : buttonsDown) x.buttonUp(b);
    x.resize(window, kWidth, kHeight);
    ASSERT_TRUE(x.waitForSize(window, kWidth, kHeight));

    EXPECT_TRUE(drawsOn()) << app->describe();
    EXPECT_TRUE(writesOn()) << app->describe();
    x.movePointer(window, 512, 384);
    EXPECT_TRUE(showsVertex({512, 384}, {}));
    EXPECT_TRUE(endsOnEscape()) << app->describe();
    EXPECT_EQ(app->stderrText(), "");
}

TEST_F(Robustness, WindowManagerCloseEndsThroughTheExitPath) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(drawsOn());
    x.sendDeleteWindow(window);
    auto status = app->waitExit();
    ASSERT_TRUE(status) << "still running after WM_DELETE_WINDOW\n" << app->describe();
    EXPECT_TRUE(status->success()) << app->describe();
    ASSERT_FALSE(app->stdoutText().empty());
    EXPECT_EQ(app->stdoutText().back(), '\n') << "output not flushed at exit";
    EXPECT_EQ(app->stderrText(), "");
}

TEST_F(Robustness, EndsWithAMessageWhenTheDisplayGoes) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(drawsOn());
    server.kill();
    auto status = app->waitExit();
    ASSERT_TRUE(status) << "still running without its display\n" << app->describe();
    EXPECT_FALSE(status->success()) << app->describe();
    // Naming the display that went away.
    EXPECT_NE(app->stderrText().find(server.display()), std::string::npos) << app->describe();
}

TEST_F(Robustness, ResidentSizeStaysSteady) {
    // A sanitized build would otherwise hold every freed block back for a while.
    xh::ProcessOptions options;
    options.env = {{"ASAN_OPTIONS", "quarantine_size_mb=0"}};
    ASSERT_NO_FATAL_FAILURE(start({}, "", options));
    // The pointer keeps moving; the largest size seen in a stretch of time
    // (the drivers' buffers make it swing by a megabyte or so from frame to frame).
    int step = 0;
    auto largestDuring = [&](xh::Ms length) {
        long largest = 0;
        const auto end = Clock::now() + length;
        while (Clock::now() < end) {
            ++step;
            x.movePointer(window, 100 + (step * 37) % 800, 100 + (step * 53) % 500);
            largest = std::max(largest, app->residentKiB().value_or(0));
            xh::pause(20ms);
        }
        return largest;
    };
    largestDuring(2000ms);  // start-up and the drivers' first allocations
    const long early = largestDuring(3000ms);
    largestDuring(7000ms);
    const long late = largestDuring(3000ms);
    ASSERT_GT(early, 0) << app->describe();
    // A sanitized build's allocator alone adds about a megabyte in this time;
    // a kilobyte lost per frame adds several.
    EXPECT_LE(late - early, 2048) << "KiB: " << early << " at 2 to 5 s, " << late
                                  << " at 12 to 15 s";
    EXPECT_TRUE(endsOnEscape()) << app->describe();
}

}  // namespace
