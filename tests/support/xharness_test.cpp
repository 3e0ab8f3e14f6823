// The harness's own tests: child processes and their streams with /bin/sh,
// the X side against a small GLUT probe under a private Xvfb.
#include <gtest/gtest.h>

#include "xharness.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

xh::ProcessOptions shell(const std::string& script) {
    xh::ProcessOptions o;
    o.argv = {"/bin/sh", "-c", script};
    return o;
}

std::string fdTarget(pid_t pid, int fd) {
    char buf[256];
    std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    // readlink adds no terminating zero, so n gives the length. A descriptor that is not open
    // makes it fail, and the empty string stands for that.
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

TEST(Process, CollectsLinesStderrAndExitCode) {
    xh::Process p(shell("echo one; echo two >&2; printf 'three\\nfour'; exit 7"));
    auto status = p.waitExit();
    ASSERT_TRUE(status) << p.describe();
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 7);
    // Only lines ended by a line feed count here; stdoutText() below holds the raw bytes, "four"
    // included.
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(p.stdoutText(), "one\nthree\nfour");
    EXPECT_EQ(p.stderrText(), "two\n");
    // Reading still works after the child has ended, because the lines come from the captured
    // text.
    EXPECT_EQ(p.readLine(), "one");
    EXPECT_EQ(p.readLine(), "three");
    EXPECT_FALSE(p.readLine(50ms));  // "four" never gets its line feed
}

TEST(Process, ReportsDeathBySignal) {
    // $$ is the shell's own pid, so the child itself dies of the signal.
    xh::Process p(shell("kill -SEGV $$"));
    auto status = p.waitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGSEGV);
}

TEST(Process, ChildNeverBlocksOnAFullPipe) {
    // 16 MiB on each stream, far beyond any pipe buffer, while the test only waits.
    xh::Process p(shell("head -c 16777216 /dev/zero | tr '\\0' x; echo; echo end;"
                        "head -c 16777216 /dev/zero >&2"));
    auto status = p.waitExit(60s);
    ASSERT_TRUE(status) << "child blocked on its output";
    // The first line is the 16777216 x's, so finding "end" last shows that the whole flood before
    // it was read.
    EXPECT_EQ(p.lines().back(), "end");
    EXPECT_EQ(p.stderrText().size(), 16777216u);
}

TEST(Process, PassesDisplayEnvironmentAndWorkingDirectory) {
    auto o = shell("echo \"$DISPLAY|$XH_EXTRA|$HOME\"; pwd");
    o.display = ":42";
    // XH_EXTRA tests adding a variable, HOME overriding one that the test normally has already.
    o.env = {{"XH_EXTRA", "yes"}, {"HOME", "/nowhere"}};
    o.cwd = "/usr";
    xh::Process p(o);
    ASSERT_TRUE(p.waitExit());
    EXPECT_EQ(p.lines(), (std::vector<std::string>{":42|yes|/nowhere", "/usr"}));
}

TEST(Process, StandardStreamVariants) {
    struct Case {
        xh::StdoutMode mode;
        const char* target;  // what the child's fd 1 is ("" when it is not open)
    };
    for (Case c : {Case{xh::StdoutMode::DevFull, "/dev/full"},
                   Case{xh::StdoutMode::DevNull, "/dev/null"},
                   Case{xh::StdoutMode::BrokenPipe, "pipe:"}, Case{xh::StdoutMode::Closed, ""}}) {
        // exec makes sleep take over the shell's pid, so the descriptors looked up are those of
        // the program left running.
        auto o = shell("exec sleep 10");
        o.stdoutMode = c.mode;
        o.stdinMode = xh::StdinMode::Closed;
        xh::Process p(o);
        // The loader briefly opens its libraries on the lowest free descriptor.
        auto placed = [&] {
            // rfind(text, 0) == 0 tests for a prefix, needed because a pipe's link text goes on
            // with its inode number. The empty target is a prefix of everything, so the closed
            // case also demands an empty link.
            return fdTarget(p.pid(), 2).rfind("pipe:", 0) == 0 && fdTarget(p.pid(), 0).empty() &&
                   fdTarget(p.pid(), 1).rfind(c.target, 0) == 0 &&
                   (*c.target || fdTarget(p.pid(), 1).empty());
        };
        EXPECT_TRUE(xh::waitUntil(placed, xh::Ms{2000}))
            << c.target << ": 0 " << fdTarget(p.pid(), 0) << ", 1 " << fdTarget(p.pid(), 1)
            << ", 2 " << fdTarget(p.pid(), 2);
    }
}

TEST(Process, ChildSeesSigpipeEvenWhenTheTestIgnoresIt) {
    // An ignored signal stays ignored across exec, so the child would inherit this if its
    // dispositions were not reset.
    auto old = std::signal(SIGPIPE, SIG_IGN);
    auto o = shell("sleep 0.1; echo x; echo survived >&2");
    o.stdoutMode = xh::StdoutMode::BrokenPipe;
    xh::Process p(o);
    auto status = p.waitExit();
    // Restored before the assertion, which leaves the function when it fails.
    std::signal(SIGPIPE, old);
    ASSERT_TRUE(status);
    // Had the shell ignored the signal, it would have run on to a normal exit, with signal left at
    // 0.
    EXPECT_EQ(status->signal, SIGPIPE) << p.describe();
}

TEST(Process, FailingStartThrowsAndKillOnDestruction) {
    auto missing = shell("");
    missing.argv = {"/nonexistent/program"};
    EXPECT_THROW(xh::Process{missing}, std::runtime_error);
    pid_t pid;
    {
        xh::Process p(shell("exec sleep 100"));
        pid = p.pid();
        EXPECT_TRUE(p.running());
    }
    // Signal 0 only asks whether the pid exists. A dead child that was not reaped would still
    // count, so this checks the reaping too.
    EXPECT_NE(kill(pid, 0), 0) << "child still there after the Process went";
}

// ---------------------------------------------------------------------------
class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        xh::ProcessOptions o;
        o.argv = {XH_PROBE};
        o.display = server.display();
        app.emplace(o);
        window = x.findWindow(app->pid());
        ASSERT_NE(window, 0u) << app->describe();
        x.moveWindow(window, 0, 0);
        // A failed ASSERT here keeps the test body from running, so the tests can rely on a window
        // that is mapped and drawn to.
        ASSERT_TRUE(waitFor("shown")) << app->describe();
    }

    // Reads lines until one equals `want`.
    bool waitFor(const std::string& want) {
        // The 5 s apply to each line, not to the whole search. Lines passed over are used up, so a
        // test has to wait for messages in the order in which they are printed.
        while (auto line = app->readLine(5s))
            if (*line == want) return true;
        return false;
    }

    // The order of these members matters: the client needs the server's display to connect, and
    // destruction in reverse ends the program first and the server last.
    xh::XServer server{800, 600};
    xh::XClient x{server.display()};
    std::optional<xh::Process> app;
    Window window = 0;
};

TEST_F(Probe, WindowTitleGeometryAndPixels) {
    EXPECT_EQ(x.title(window), "probe");
    xh::Geometry g = x.geometry(window);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 240);
    EXPECT_EQ(x.countTopLevelsOf(app->pid()), 1u);
    xh::Image picture;
    // Drawing may lag behind mapping, so the picture is polled. The corner (319, 239) may be
    // indexed because the window lies wholly on the 800 x 600 screen.
    ASSERT_TRUE(x.waitForPicture(
        window,
        [](const xh::Image& p) {
            return p.at(0, 0) == xh::Rgb{255, 0, 0} && p.at(319, 239) == xh::Rgb{0, 0, 255};
        },
        &picture));
    EXPECT_EQ(picture.width, 320);
    // Columns 159 and 160 are the two sides of the middle of 320, so a shift by a single pixel
    // would show.
    EXPECT_EQ(picture.at(159, 120), (xh::Rgb{255, 0, 0}));
    EXPECT_EQ(picture.at(160, 120), (xh::Rgb{0, 0, 255}));
}

TEST_F(Probe, InputArrivesInWindowCoordinates) {
    // Away from the origin, window and root coordinates differ: (10, 20) in the window is (40, 60)
    // on the root.
    x.moveWindow(window, 30, 40);
    ASSERT_TRUE(xh::waitUntil([&] {
        xh::Geometry g = x.geometry(window);
        return g.x == 30 && g.y == 40;
    }));
    x.movePointer(window, 10, 20);
    EXPECT_TRUE(waitFor("move 10 20")) << app->describe();
    x.buttonDown(1);
    // X counts buttons from 1, GLUT from 0, so button 1 is reported as 0.
    EXPECT_TRUE(waitFor("press 0 10 20")) << app->describe();
    x.movePointer(window, 400, 30);  // the implicit grab reports it outside too
    EXPECT_TRUE(waitFor("drag 400 30")) << app->describe();
    x.buttonUp(1);
    EXPECT_TRUE(waitFor("release 0 400 30")) << app->describe();
    // No focus has been set, so keys go to the window under the pointer, which must come back
    // inside first.
    x.movePointer(window, 5, 5);
    EXPECT_TRUE(x.tapKey(XK_a));
    EXPECT_TRUE(waitFor("key 97")) << app->describe();
    EXPECT_TRUE(x.tapKey(XK_F5));
    // GLUT reports F5 as special key 5, while the "a" above arrives as its ASCII code 97.
    EXPECT_TRUE(waitFor("special 5")) << app->describe();
    EXPECT_TRUE(x.tapKey(XK_Escape));
    auto status = app->waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->success()) << app->describe();
}

TEST_F(Probe, ResizeAndDeleteWindow) {
    x.resize(window, 200, 100);
    // This is the server's view of the size; the line awaited next shows that the program heard of
    // it too.
    EXPECT_TRUE(x.waitForSize(window, 200, 100));
    EXPECT_TRUE(waitFor("reshape 200 100")) << app->describe();
    x.sendDeleteWindow(window);
    EXPECT_TRUE(waitFor("closed")) << app->describe();
    auto status = app->waitExit();
    ASSERT_TRUE(status);
    // Closing is expected to end with code 3, unlike the 0 after Escape, so the two ways out can
    // be told apart.
    EXPECT_EQ(status->code, 3);
    // The server destroys a client's windows when its connection closes.
    EXPECT_FALSE(x.exists(window));
}

TEST_F(Probe, ServerGoingAwayEndsTheClientNotTheTest) {
    x.tapKey(XK_a);  // nothing in flight when it dies
    server.kill();
    auto status = app->waitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->success());
    // Xlib notices the break only when it uses the connection, so this call is what makes
    // connected() turn false.
    x.sync();
    EXPECT_FALSE(x.connected());
    // The lost connection ends the search on its first poll, without using up the 100 ms.
    EXPECT_EQ(x.findWindow(app->pid(), 100ms), 0u);
    EXPECT_TRUE(x.grab(window).empty());
}

}  // namespace
