#pragma once
// A small harness for end-to-end tests of X11 programs.
//
//   xh::XServer server;                          // private Xvfb, own display number
//   xh::ProcessOptions o;
//   o.argv = {path};
//   o.display = server.display();
//   xh::Process app(o);
//   xh::XClient x(server.display());
//   Window w = x.findWindow(app.pid());          // waits until it is mapped
//   x.movePointer(w, 100, 200);                  // real input through XTest
//   xh::Image picture = x.grab(w);               // real pixels
//   auto line = app.readLine();                  // standard output, line by line
//   auto status = app.waitExit();                // exit code or signal
//
// Every wait has a time-out, and nothing here can hang a test. Children get
// SIGKILL when the test process dies (PR_SET_PDEATHSIG) and are killed and
// reaped by the destructors otherwise.
//
// Output pipes: children write into pipes that the harness drains whenever
// any of its waits runs (all live processes at once, see pumpAll). A test
// that pauses must use xh::pause rather than sleeping, so that a chatty child
// never blocks on a full pipe. The pipes are also enlarged to 1 MiB.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace xh {

using Ms = std::chrono::milliseconds;

// Default time-out for waits that should succeed quickly on a loaded machine.
inline constexpr Ms kWait{10000};

// Sleeps for `d` while draining the output of every live Process.
void pause(Ms d);

// Polls `done` every `interval` (draining output meanwhile) until it holds or
// `timeout` passes; returns whether it held.
bool waitUntil(const std::function<bool()>& done, Ms timeout = kWait, Ms interval = Ms{10});

// ---------------------------------------------------------------------------
// How a child ended.
struct ExitStatus {
    bool exited = false;  // true: normal exit with `code`; false: killed by `signal`
    int code = 0;
    int signal = 0;

    bool success() const { return exited && code == 0; }
    std::string describe() const;  // "exit 0", "signal 11 (Segmentation fault)"
};

enum class StdinMode { DevNull, Closed, Pipe };

enum class StdoutMode {
    Pipe,        // captured
    DevFull,     // every write fails with ENOSPC
    Closed,      // the descriptor is not open in the child
    BrokenPipe,  // a pipe whose read end is closed: writes get EPIPE / SIGPIPE
    DevNull,
};

struct ProcessOptions {
    std::vector<std::string> argv;  // argv[0]: the program's path; a bare name is
                                    // looked up in PATH
    std::string display;            // DISPLAY for the child; empty leaves it unset
    std::vector<std::pair<std::string, std::string>> env;  // extra or overriding variables
    std::string cwd;                                       // empty: the test's own
    StdinMode stdinMode = StdinMode::DevNull;
    StdoutMode stdoutMode = StdoutMode::Pipe;
    StdoutMode stderrMode = StdoutMode::Pipe;
    std::vector<int> keepFds;  // descriptors of the test passed on under the same number
};

// A child process with its standard streams captured. The child's signal
// dispositions and mask are reset, so a test process that ignores SIGPIPE
// does not hide a child's reaction to it.
class Process {
public:
    explicit Process(ProcessOptions options);
    ~Process();  // SIGKILL and reap if still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }

    // Drains whatever is readable now (or within `timeout`) from stdout/stderr.
    void pump(Ms timeout = Ms{0});

    // The next complete standard-output line not returned before, without its
    // line feed; nothing if none arrived within `timeout`.
    std::optional<std::string> readLine(Ms timeout = kWait);
    // Waits until at least `n` complete lines have arrived in total.
    bool waitForLines(std::size_t n, Ms timeout = kWait);

    std::vector<std::string> lines() const;  // every complete line so far
    std::size_t lineCount() const { return lineCount_; }
    const std::string& stdoutText() const { return out_.data; }
    const std::string& stderrText() const { return err_.data; }

    // Stops reading standard output and closes the read end, as a reader
    // that exits does (`| head -1`): the child's next writes get EPIPE.
    void closeStdout();

    // Writes to the child's stdin (StdinMode::Pipe); closeStdin sends EOF.
    bool writeStdin(const std::string& text);
    void closeStdin();

    bool running();  // reaps it if it has ended
    std::optional<ExitStatus> exitStatus() const { return status_; }
    // Waits for the child to end, draining its output meanwhile.
    std::optional<ExitStatus> waitExit(Ms timeout = kWait);
    // Sends `sig`; with SIGKILL also reaps. No effect once reaped.
    void kill(int sig = SIGKILL);

    // Resident set size in KiB from /proc, or nothing once it has ended.
    std::optional<long> residentKiB() const;
    // The child's working directory (readlink /proc/PID/cwd).
    std::string cwd() const;

    // For failure messages: status, the last `tail` stdout lines, all stderr.
    std::string describe(std::size_t tail = 5) const;

    // Drains the output of every live Process; the harness's waits call it.
    static void pumpAll();
    // Waits up to `t`, draining every live Process's output as it comes.
    static void pumpAllFor(Ms t);

private:
    struct Stream {
        int fd = -1;
        std::string data;
    };
    bool drain(Stream& s);  // false at end of file
    void reap(int flags);

    std::string name_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    Stream out_, err_;
    std::size_t lineCount_ = 0;
    std::size_t readPos_ = 0;  // where readLine continues in out_.data
    std::optional<ExitStatus> status_;
};

// ---------------------------------------------------------------------------
// A private Xvfb on a display number of its own choice (-displayfd), with no
// TCP listener; ready for connections when the constructor returns.
// Throws std::runtime_error if it does not come up.
class XServer {
public:
    explicit XServer(int width = 1280, int height = 1024, int depth = 24);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }  // ":N"
    pid_t pid() const { return process_->pid(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Ends the server now (SIGTERM, then SIGKILL after a grace period) and reaps it.
    void kill();
    std::string stderrText() const { return process_->stderrText(); }

private:
    std::optional<Process> process_;
    std::string display_;
    int width_, height_;
};

// ---------------------------------------------------------------------------
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// A picture read back from the server, row by row from the top-left corner.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const Rgb& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
    // Writes a binary PPM, for looking at a failure.
    bool savePpm(const std::string& path) const;
};

struct Geometry {
    int x = 0, y = 0;  // origin in root coordinates
    int width = 0, height = 0;
};

// An X connection of the test's own, for finding, driving and reading back
// the windows of a program under test. Throws std::runtime_error if it cannot
// connect. XTest input goes to wherever the pointer / focus is, as with a real
// user; with no window manager running, the focus follows the pointer unless
// set (focus). Every call waits until the server has handled it (XSync).
// X errors from requests on windows that have gone are ignored process-wide
// (the default Xlib handler would end the test); a failed request shows as
// an empty result. One thread only, like Xlib without XInitThreads.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    Display* raw() const { return dpy_; }
    Window root() const { return root_; }

    // The top-level window of process `pid`, once it is mapped; 0 on time-out.
    // If the owner cannot be told (see ownerPid), the first mapped child of
    // the root window of `fallbackWidth` x `fallbackHeight` (when given).
    // Without a window manager GLUT leaves its window at (-1, -1), a pixel off
    // the screen: move it (moveWindow(w, 0, 0)) before grabbing it.
    Window findWindow(pid_t pid, Ms timeout = kWait, int fallbackWidth = 0,
                      int fallbackHeight = 0);
    // The process that created `w`: its _NET_WM_PID, else what the server
    // knows of the client's peer (X-Resource 1.2; freeglut sets no _NET_WM_PID).
    std::optional<pid_t> ownerPid(Window w);
    std::vector<Window> mappedTopLevels();
    std::size_t countTopLevelsOf(pid_t pid);  // children of the root, mapped or not

    bool exists(Window w);
    bool isViewable(Window w);
    Geometry geometry(Window w);  // also for a window that has gone: all zero
    // _NET_WM_NAME (UTF-8) if set, else WM_NAME; nothing if neither is set.
    std::optional<std::string> title(Window w);
    bool waitForSize(Window w, int width, int height, Ms timeout = kWait);
    // The state the window asks a window manager to show it in first
    // (WM_HINTS: NormalState, IconicState), if it says.
    std::optional<int> initialState(Window w);

    // Pointer, in coordinates relative to `w`'s top-left corner (may lie outside it).
    void movePointer(Window w, int x, int y);
    void movePointerOnRoot(int x, int y);
    void buttonDown(unsigned button);  // 1 left, 2 middle, 3 right, 4/5 wheel
    void buttonUp(unsigned button);
    void click(unsigned button);
    // Keys by keysym (XK_a, XK_F5, XK_Return, XK_Escape); false if the server
    // has no keycode for it.
    bool keyDown(KeySym sym);
    bool keyUp(KeySym sym);
    bool tapKey(KeySym sym);

    // The server refuses a width or height of 0 (BadValue): nothing changes.
    void resize(Window w, int width, int height);
    void moveWindow(Window w, int x, int y);
    // WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager sends it on close.
    void sendDeleteWindow(Window w);

    // The window's pixels (XGetImage). Empty if the window has gone, is
    // unmapped or has its top-left corner off the screen; a window reaching
    // beyond the right or bottom of the screen gives the part on it.
    Image grab(Window w);
    // Grabs until `ok` holds for a picture; whether it did. `last` (if given)
    // receives the last picture grabbed, the one `ok` accepted or the last
    // one it rejected, for the failure message.
    bool waitForPicture(Window w, const std::function<bool(const Image&)>& ok,
                        Image* last = nullptr, Ms timeout = kWait);

    // Gives `w` the keyboard focus. Without it, the server's initial focus
    // (PointerRoot) sends keys to the window under the pointer.
    void focus(Window w);

    void sync();  // XSync: every request so far has been handled by the server
    // False once the server has gone; every call then does nothing or returns
    // an empty result instead of ending the test process as Xlib would.
    bool connected() const { return !lost_; }

private:
    Atom atom(const char* name);
    std::optional<unsigned long> cardinalProperty(Window w, Atom property);
    bool fakeKey(KeySym sym, bool down);

    Display* dpy_ = nullptr;
    Window root_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    bool hasClientPids_ = false;
    bool lost_ = false;
};

}  // namespace xh
