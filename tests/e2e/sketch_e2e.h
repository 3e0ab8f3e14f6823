#pragma once
// The fixture of the sketch's end-to-end tests: one sketch under its own Xvfb.

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "sketch_picture.h"
#include "xharness.h"

class SketchE2E : public ::testing::Test {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    // Starts the sketch with `args` from `cwd` (empty: the test's own), waits
    // for its window, moves it to the screen's top-left corner (GLUT leaves it
    // at (-1, -1) with no window manager), gives it the keyboard focus and
    // waits until it shows its first frame.
    // `options` sets the streams and the environment.
    void start(std::vector<std::string> args = {}, const std::string& cwd = "",
               xh::ProcessOptions options = {});

    // Waits until a picture shows the shared vertex at `at`, not at `notAt`.
    ::testing::AssertionResult showsVertex(sketch::Point at,
                                           std::initializer_list<sketch::Point> notAt);
    // Whether new frames keep coming: the picture changes (the free vertices
    // move on every update) and the process still runs.
    bool drawsOn();
    // Whether more standard output arrives. Into a pipe it comes in blocks of
    // the C library's buffer, a few hundred lines, so this may take seconds.
    bool writesOn();
    // Presses Escape: the process must end with status 0.
    ::testing::AssertionResult endsOnEscape();

    static std::string binaryFolder();

    void TearDown() override;

    xh::XServer server{1280, 1024};
    xh::XClient x{server.display()};
    std::optional<xh::Process> app;
    Window window = 0;
    xh::Geometry initialGeometry;  // before the move
};
