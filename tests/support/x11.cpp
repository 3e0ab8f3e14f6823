/*
 * Starts a private X server as a child process and, over an Xlib connection of its own, finds,
 * drives and reads back the windows on it. The server's display string is built from the number it
 * writes into a pipe, and a client connects with that string. The client methods share that one
 * connection and a flag set by a callback when it breaks, after which they return empty results.
 * Window searches combine the root's child list, the viewable test and the owner lookup, repeated
 * under waitUntil. Input requests end in a sync, so the server has handled them on return.
 */
#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace xh {
namespace {

// Requests on windows that have just gone fail with BadWindow; Xlib's default
// handler would end the test process.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Returns quietly so that Xlib goes on to the display's exit handler, where the loss is recorded.
int onIoError(Display*) { return 0; }

// Called instead of exit() when the connection breaks (the server was killed).
void onIoExit(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

// Counts the zero bits below the lowest set bit: 0xff00 gives 8. Testing the mask itself ends the
// loop for 0, which has no set bit to find.
int shiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // A zero mask would make max 0 and the division below fail.
    if (!mask) return 0;
    unsigned long v = (pixel & mask) >> shiftOf(mask);
    unsigned long max = mask >> shiftOf(mask);
    // Stretches a narrower or wider field to 0..255. With mask 0xf800 the shift is 11 and max is
    // 31, so a field value of 16 becomes 16 * 255 / 31 = 131.
    return std::uint8_t(max == 255 ? v : v * 255 / max);
}

}  // namespace

// ---------------------------------------------------------------------------
XServer::XServer(int width, int height, int depth) : width_(width), height_(height) {
    int fds[2];
    // Close-on-exec keeps both ends out of other children; keepFds below passes on the one end the
    // server needs.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    ProcessOptions o;
    // The server picks a free display and writes its number to the descriptor given. Without
    // -noreset it would reset itself whenever its last client left, as the trial connection below
    // does.
    o.argv = {"Xvfb",     "-displayfd", std::to_string(fds[1]),
              "-screen",  "0",          std::to_string(width) + "x" + std::to_string(height) + "x" +
                                            std::to_string(depth),
              "-nolisten", "tcp",       "-noreset"};
    // Standard error keeps its default pipe, so describe() can quote it in the failure messages
    // below.
    o.stdoutMode = StdoutMode::DevNull;
    o.keepFds = {fds[1]};
    try {
        process_.emplace(o);
    } catch (...) {
        // Plain descriptors have no destructor, so a failed start has to close both by hand.
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // While the test held its own copy of the write end, read could never report end of file.
    close(fds[1]);
    // With no data yet, read must return -1 at once, so that waitUntil can go on draining output
    // and checking its time-out.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);

    // Xvfb writes the display number once it accepts connections.
    std::string number;
    bool eof = false;
    waitUntil(
        [&] {
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof buf);
            // The number may arrive in pieces, so the text is gathered over several polls. A read
            // of -1 changes nothing and the next poll tries again.
            if (n > 0) number.append(buf, std::size_t(n));
            if (n == 0) eof = true;
            return eof || number.find('\n') != std::string::npos || !process_->running();
        },
        Ms{30000});
    close(fds[0]);
    // Only the line feed proves the number complete: a "9" followed by end of file could be the
    // start of "99". Time-out and early exit end up here too.
    if (number.find('\n') == std::string::npos) {
        // Taken before kill(), so that the message shows the server's own state and not the effect
        // of the signal.
        std::string why = process_->describe();
        kill();
        throw std::runtime_error("Xvfb did not start:\n" + why);
    }
    // Cuts the line feed and what follows: "99\n" becomes "99", and the display ":99".
    number.resize(number.find('\n'));
    display_ = ":" + number;

    Display* probe = nullptr;
    waitUntil([&] { return (probe = XOpenDisplay(display_.c_str())) != nullptr; }, Ms{10000},
              Ms{20});
    if (!probe) {
        std::string why = process_->describe();
        kill();
        throw std::runtime_error("Xvfb on " + display_ + " takes no connections:\n" + why);
    }
    XCloseDisplay(probe);
}

XServer::~XServer() { kill(); }

void XServer::kill() {
    // running() also reaps a server that has ended by itself. A second call, such as the
    // destructor's after an explicit kill(), therefore does nothing.
    if (!process_ || !process_->running()) return;
    process_->kill(SIGTERM);
    if (!process_->waitExit(Ms{5000})) process_->kill(SIGKILL);
}

// ---------------------------------------------------------------------------
bool Image::savePpm(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The text header gives size and maximum value; raw RGB triples follow without padding, so a 2
    // x 1 picture has 6 bytes of data.
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (const Rgb& p : pixels) {
        std::uint8_t rgb[3] = {p.r, p.g, p.b};
        std::fwrite(rgb, 1, 3, f);
    }
    // fclose writes out what is still buffered, so a failure at that point gives false.
    return std::fclose(f) == 0;
}

// ---------------------------------------------------------------------------
XClient::XClient(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) throw std::runtime_error("cannot connect to X display " + display);
    XSetErrorHandler(ignoreXErrors);
    XSetIOErrorHandler(onIoError);
    // Xlib keeps the address of lost_, so the object must stay where it is; its copy operations
    // are deleted.
    XSetIOErrorExitHandler(dpy_, onIoExit, &lost_);
    root_ = DefaultRootWindow(dpy_);
    screenWidth_ = DisplayWidth(dpy_, DefaultScreen(dpy_));
    screenHeight_ = DisplayHeight(dpy_, DefaultScreen(dpy_));
    int ev, err, major, minor;
    if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor)) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        XCloseDisplay(dpy_);
        throw std::runtime_error("X display " + display + " has no XTEST extension");
    }
    // Client process ids came with X-Resource 1.2.
    hasClientPids_ = XResQueryExtension(dpy_, &ev, &err) &&
                     XResQueryVersion(dpy_, &major, &minor) &&
                     (major > 1 || (major == 1 && minor >= 2));
}

XClient::~XClient() {
    // Closing a broken connection would only report the break again.
    if (!lost_) XCloseDisplay(dpy_);
}

void XClient::sync() {
    // The round trip also brings a broken connection to light, which sets lost_. False leaves
    // queued events in place.
    if (!lost_) XSync(dpy_, False);
}

// False creates the atom if it does not exist yet, so a name no client has used still gets one.
Atom XClient::atom(const char* name) { return lost_ ? 0 : XInternAtom(dpy_, name, False); }

std::optional<unsigned long> XClient::cardinalProperty(Window w, Atom property) {
    if (lost_) return std::nullopt;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    // Asks for one 32-bit unit. Xlib hands format 32 data back as an array of longs, even where a
    // long has 64 bits, hence the read through unsigned long. A property that is not set comes
    // back with type None and leaves the value empty.
    if (XGetWindowProperty(dpy_, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data);
    // A buffer can come back even for a property of the wrong type or count, so it is freed
    // whether or not the value was taken.
    if (data) XFree(data);
    return value;
}

std::optional<pid_t> XClient::ownerPid(Window w) {
    if (lost_) return std::nullopt;
    if (auto p = cardinalProperty(w, atom("_NET_WM_PID"))) return pid_t(*p);
    if (!hasClientPids_) return std::nullopt;
    // Any resource of a client identifies it to the server, so the window's id serves to ask for
    // its process.
    XResClientIdSpec query{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    std::optional<pid_t> pid;
    if (XResQueryClientIds(dpy_, 1, &query, &count, &values) == Success) {
        for (long i = 0; i < count; ++i)
            if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID) {
                pid_t p = XResGetClientPid(&values[i]);
                // A pid of 0 or below means the server could not tell. The result then stays
                // empty, which findWindow needs for its fallback by size.
                if (p > 0) pid = p;
            }
        XResClientIdsDestroy(count, values);
    }
    return pid;
}

std::vector<Window> XClient::mappedTopLevels() {
    std::vector<Window> result;
    if (lost_) return result;
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, root_, &rootReturn, &parent, &children, &count)) return result;
    // A window may go between the listing and this check; isViewable is then false and it is left
    // out.
    for (unsigned i = 0; i < count; ++i)
        if (isViewable(children[i])) result.push_back(children[i]);
    if (children) XFree(children);
    return result;
}

std::size_t XClient::countTopLevelsOf(pid_t pid) {
    if (lost_) return 0;
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::size_t n = 0;
    if (!XQueryTree(dpy_, root_, &rootReturn, &parent, &children, &count)) return 0;
    // An empty optional never equals a pid, so windows of unknown owner are not counted.
    for (unsigned i = 0; i < count; ++i)
        if (ownerPid(children[i]) == pid) ++n;
    if (children) XFree(children);
    return n;
}

Window XClient::findWindow(pid_t pid, Ms timeout, int fallbackWidth, int fallbackHeight) {
    Window found = 0;
    waitUntil(
        [&] {
            // The list is fetched anew on each poll, because the window may be created or mapped
            // at any moment of the wait.
            for (Window w : mappedTopLevels()) {
                auto owner = ownerPid(w);
                if (owner == pid) {
                    found = w;
                    return true;
                }
                // Size decides only when the owner is unknown. A window known to belong to another
                // process is passed over even if its size fits.
                if (!owner && fallbackWidth > 0) {
                    Geometry g = geometry(w);
                    if (g.width == fallbackWidth && g.height == fallbackHeight) {
                        found = w;
                        return true;
                    }
                }
            }
            // A lost connection ends the wait at once, with found still 0.
            return lost_;
        },
        timeout, Ms{10});
    return found;
}

bool XClient::exists(Window w) {
    XWindowAttributes a;
    return !lost_ && XGetWindowAttributes(dpy_, w, &a) != 0;
}

bool XClient::isViewable(Window w) {
    XWindowAttributes a;
    // IsViewable requires the ancestors to be mapped as well, not just the window.
    return !lost_ && XGetWindowAttributes(dpy_, w, &a) != 0 && a.map_state == IsViewable;
}

Geometry XClient::geometry(Window w) {
    Geometry g;
    XWindowAttributes a;
    Window child;
    if (lost_ || !XGetWindowAttributes(dpy_, w, &a)) return g;
    // The attributes give a position relative to the parent, which need not be the root, so the
    // window's (0, 0) is translated instead. If the window goes between the two requests, the
    // result is all zero and not half filled.
    if (!XTranslateCoordinates(dpy_, w, root_, 0, 0, &g.x, &g.y, &child)) return Geometry{};
    g.width = a.width;
    g.height = a.height;
    return g;
}

std::optional<std::string> XClient::title(Window w) {
    if (lost_) return std::nullopt;
    auto text = [&](Atom property, Atom wanted) -> std::optional<std::string> {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::optional<std::string> value;
        // The length counts 32-bit units, so up to 65536 * 4 = 262144 bytes are read. Type 0
        // (None) means the property is not set.
        if (XGetWindowProperty(dpy_, w, property, 0, 65536, False, wanted, &type, &format, &count,
                               &after, &data) == Success &&
            type != 0 && format == 8)
            value = std::string(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return value;
    };
    if (auto name = text(atom("_NET_WM_NAME"), atom("UTF8_STRING"))) return name;
    // WM_NAME may be in one of several encodings, so any type is accepted and its bytes are
    // returned undecoded.
    return text(XA_WM_NAME, AnyPropertyType);
}

bool XClient::waitForSize(Window w, int width, int height, Ms timeout) {
    return waitUntil(
        [&] {
            // A window that has gone reads as 0 x 0, so waiting for a real size then runs to the
            // time-out.
            Geometry g = geometry(w);
            return g.width == width && g.height == height;
        },
        timeout);
}

std::optional<int> XClient::initialState(Window w) {
    if (lost_) return std::nullopt;
    XWMHints* hints = XGetWMHints(dpy_, w);
    if (!hints) return std::nullopt;
    std::optional<int> state;
    // The flags say which fields were set; without StateHint, initial_state carries no meaning.
    if (hints->flags & StateHint) state = hints->initial_state;
    XFree(hints);
    return state;
}

void XClient::movePointer(Window w, int x, int y) {
    Geometry g = geometry(w);
    // With the window at (30, 40), the point (10, 20) becomes (40, 60) on the root.
    movePointerOnRoot(g.x + x, g.y + y);
}

void XClient::movePointerOnRoot(int x, int y) {
    if (lost_) return;
    // XTest takes a delay in milliseconds as its last argument; CurrentTime is 0, so the event
    // happens at once.
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
    sync();
}

void XClient::buttonDown(unsigned button) {
    if (lost_) return;
    XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    sync();
}

void XClient::buttonUp(unsigned button) {
    if (lost_) return;
    XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
    sync();
}

void XClient::click(unsigned button) {
    buttonDown(button);
    buttonUp(button);
}

bool XClient::fakeKey(KeySym sym, bool down) {
    if (lost_) return false;
    // Only the key is looked up, not the modifiers: XK_A and XK_a usually share a keycode, and
    // Shift has to be pressed separately.
    KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(dpy_, code, down ? True : False, CurrentTime);
    sync();
    return true;
}

bool XClient::keyDown(KeySym sym) { return fakeKey(sym, true); }
bool XClient::keyUp(KeySym sym) { return fakeKey(sym, false); }
// If the press finds no keycode, the release is not attempted.
bool XClient::tapKey(KeySym sym) { return fakeKey(sym, true) && fakeKey(sym, false); }

void XClient::focus(Window w) {
    if (lost_) return;
    // When the window stops being viewable, the focus falls back to whatever is under the pointer.
    XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
    sync();
}

void XClient::resize(Window w, int width, int height) {
    if (lost_) return;
    XResizeWindow(dpy_, w, unsigned(width), unsigned(height));
    sync();
}

void XClient::moveWindow(Window w, int x, int y) {
    if (lost_) return;
    XMoveWindow(dpy_, w, x, y);
    sync();
}

void XClient::sendDeleteWindow(Window w) {
    if (lost_) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    sync();
}

Image XClient::grab(Window w) {
    Image out;
    XWindowAttributes a;
    if (lost_ || !XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) return out;
    // XGetImage fails on a window that reaches beyond the screen: take the part on it.
    Geometry g = geometry(w);
    // On a 1280 pixel wide screen, a 320 wide window at x = 1100 gives min(320, 180) = 180
    // columns.
    int width = std::min(a.width, screenWidth_ - g.x);
    int height = std::min(a.height, screenHeight_ - g.y);
    // The read starts at the window's own (0, 0), so trimming cannot help when that corner is off
    // the screen. A window wholly past the right or bottom edge has a width or height of 0 or less
    // here.
    if (g.x < 0 || g.y < 0 || width <= 0 || height <= 0) return out;
    XImage* img = XGetImage(dpy_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img) return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * std::size_t(height));
    // In this common layout a pixel lies in memory as blue, green, red and an unused byte, so it
    // can be copied without a call per pixel.
    const bool plain32 = img->bits_per_pixel == 32 && img->byte_order == LSBFirst &&
                         img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
                         img->blue_mask == 0xff;
    for (int y = 0; y < height; ++y) {
        Rgb* row = &out.pixels[std::size_t(y) * std::size_t(width)];
        if (plain32) {
            // Rows are found through bytes_per_line, since the server may pad them.
            const unsigned char* src =
                reinterpret_cast<unsigned char*>(img->data) + std::size_t(y) * img->bytes_per_line;
            for (int x = 0; x < width; ++x) row[x] = {src[4 * x + 2], src[4 * x + 1], src[4 * x]};
        } else {
            for (int x = 0; x < width; ++x) {
                // XGetPixel sorts out other depths and byte orders; the masks then pick the
                // channels.
                unsigned long p = XGetPixel(img, x, y);
                row[x] = {channel(p, img->red_mask), channel(p, img->green_mask),
                          channel(p, img->blue_mask)};
            }
        }
    }
    XDestroyImage(img);
    return out;
}

bool XClient::waitForPicture(Window w, const std::function<bool(const Image&)>& ok, Image* last,
                             Ms timeout) {
    return waitUntil(
        [&] {
            Image picture = grab(w);
            // The callback never sees an empty picture, so it may index pixels, within the size
            // grabbed.
            bool good = !picture.empty() && ok(picture);
            // An empty grab leaves the earlier picture in place for the failure message.
            if (last && (good || !picture.empty())) *last = std::move(picture);
            // A lost connection ends the polling as well; the !lost_ after the wait turns that
            // into false.
            return good || lost_;
        },
        timeout, Ms{20}) &&
           !lost_;
}

}  // namespace xh
