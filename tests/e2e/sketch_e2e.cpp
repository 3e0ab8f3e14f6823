/*
 * Runs the sketch binary against the fixture's X server and judges it from outside, by its
 * window's pixels, its output and its exit status. start() has to come first, since it fills in
 * the process and window that the checks use. The checks poll until a condition holds or time runs
 * out, so a slow frame is no failure. Ending on Escape comes last in a test, because the drawing
 * and output checks also require a running process.
 */
#include "sketch_e2e.h"

#include <climits>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

// A failed assertion here returns from this function only, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
void SketchE2E::start(std::vector<std::string> args, const std::string& cwd,
                      xh::ProcessOptions options) {
    // Replaces whatever argv the caller's options held; display and cwd are overwritten likewise.
    options.argv = {SKETCH_BINARY};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.display = server.display();
    options.cwd = cwd;
    // A test's own sanitizer options add to those of the environment.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // Folds each such entry into one colon-separated value: "a=1" from the environment and "b=2"
    // from the test give "a=1:b=2". erase() already returns the next entry, so the iterator
    // advances only when nothing was removed.
    for (auto it = options.env.begin(); it != options.env.end();) {
        if (it->first == "ASAN_OPTIONS") {
            asan += ":" + it->second;
            it = options.env.erase(it);
        } else {
            ++it;
        }
    }
    if (!asan.empty()) options.env.emplace_back("ASAN_OPTIONS", asan);
    app.emplace(options);
    window = x.findWindow(app->pid());
    ASSERT_NE(window, 0u) << "no window\n" << app->describe();
    initialGeometry = x.geometry(window);
    x.moveWindow(window, 0, 0);
    x.focus(window);
    // Pointer reports before the first frame is shown are dropped: wait for it.
    ASSERT_TRUE(x.waitForPicture(window,
                                 [](const xh::Image& p) { return sketch::litShare(p) > 0.02; }))
        << "no frame shown\n"
        << app->describe();
}

::testing::AssertionResult SketchE2E::showsVertex(sketch::Point at,
                                                  std::initializer_list<sketch::Point> notAt) {
    // Declared outside the predicate so that the reason from the last picture judged is still
    // there for the failure message.
    sketch::Verdict verdict;
    xh::Image last;
    if (x.waitForPicture(
            window,
            [&](const xh::Image& picture) {
                verdict = sketch::sharedVertex(picture, at, notAt);
                return verdict.ok;
            },
            &last, xh::Ms{20000}))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "no picture with the vertex at (" << at.x
                                                 << ", " << at.y << "): " << verdict.why;
    if (!last.empty()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes running side by side from overwriting each other's
        // picture.
        std::string path = ::testing::TempDir() + test->name() + "-" + std::to_string(getpid()) +
                           ".ppm";
        if (last.savePpm(path)) failure << "\nlast picture: " << path;
    }
    return failure;
}

bool SketchE2E::drawsOn() {
    const xh::Image first = x.grab(window);
    return !first.empty() &&
           x.waitForPicture(window,
                            [&](const xh::Image& p) {
                                // A change of size counts as a new picture too, and is tested
                                // before the pixels.
                                return p.width != first.width || p.height != first.height ||
                                       p.pixels != first.pixels;
                            }) &&
           app->running();
}

bool SketchE2E::writesOn() {
    const std::size_t before = app->stdoutText().size();
    return xh::waitUntil([&] { return app->stdoutText().size() > before; }, xh::Ms{40000}) &&
           app->running();
}

::testing::AssertionResult SketchE2E::endsOnEscape() {
    x.tapKey(XK_Escape);
    auto status = app->waitExit();
    if (!status) return ::testing::AssertionFailure() << "still running after Escape";
    if (!status->success()) return ::testing::AssertionFailure() << status->describe();
    return ::testing::AssertionSuccess();
}

std::string SketchE2E::binaryFolder() {
    std::string path = SKETCH_BINARY;
    // Cuts the file name off, "/a/b/sketch" becoming "/a/b"; the path must contain a slash.
    // realpath() then resolves symbolic links, and if it fails the unresolved folder is returned.
    path.resize(path.rfind('/'));
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

void SketchE2E::TearDown() {
    // The process is absent when a test failed before start() launched it.
    if (HasFailure() && app) std::cout << app->describe();
}
