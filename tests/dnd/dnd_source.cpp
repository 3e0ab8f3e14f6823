// A scripted XDND (version 5) drag source, as a file manager drives one: finds the XDND-aware
// window under a root position, sends XdndEnter, XdndPosition and XdndDrop, serves
// XdndSelection as text/uri-list and waits for XdndFinished. It reports on stdout, one line
// each: "target", "status accepted=A action=NAME", "request TARGET", "finished accepted=A
// action=NAME", or "vanished". No pointer grab and no drag feedback.
//
// dnd_source ROOT_X ROOT_Y [options] [URI...]
//   --type T       offer type T (repeatable; default text/uri-list alone)
//   --type-list    offer the types through the XdndTypeList property only
//   --vanish-after-drop    exit right after XdndDrop
//   --vanish-on-request    exit on the selection request, without answering it
//   --stall        never answer the selection request, but keep waiting for XdndFinished
// Exit 0 once finished (or vanished), 2 with no target, 3 on a time-out.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kVersion = 5;
constexpr int kWaitMs = 10000;  // longer than any receiver's transfer time-out

Display* dpy = nullptr;
Window self = None;

Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

std::string atomName(Atom a) {
    if (a == None) return "None";
    char* n = XGetAtomName(dpy, a);
    std::string s = n ? n : "?";
    if (n) XFree(n);
    return s;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

long awareVersion(Window w) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(dpy, w, atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &n,
                           &after, &data) == Success &&
        type == XA_ATOM && format == 32 && n == 1) {
        version = *reinterpret_cast<long*>(data);
    }
    if (data) XFree(data);
    return version;
}

// Walks down from the root through the windows under the point, as a source does.
Window findTarget(int x, int y, long& version) {
    Window root = DefaultRootWindow(dpy), w = root;
    for (;;) {
        int wx, wy;
        Window child = None;
        if (!XTranslateCoordinates(dpy, root, w, x, y, &wx, &wy, &child) || child == None) break;
        w = child;
        if ((version = awareVersion(w)) > 0) return w;
    }
    return None;
}

void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(self);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
}

bool nextEvent(XEvent& e) {
    while (!XPending(dpy)) {
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        if (poll(&p, 1, kWaitMs) <= 0) return false;
    }
    XNextEvent(dpy, &e);
    return true;
}

bool isMessage(const XEvent& e, const char* type) {
    return e.type == ClientMessage && e.xclient.message_type == atom(type);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROOT_X ROOT_Y [options] [URI...]\n", argv[0]);
        return 1;
    }
    int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    std::vector<std::string> types, uris;
    bool typeList = false, vanishAfterDrop = false, vanishOnRequest = false, stall = false;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--type" && i + 1 < argc) types.push_back(argv[++i]);
        else if (a == "--type-list") typeList = true;
        else if (a == "--vanish-after-drop") vanishAfterDrop = true;
        else if (a == "--vanish-on-request") vanishOnRequest = true;
        else if (a == "--stall") stall = true;
        else uris.push_back(a);
    }
    if (types.empty()) types.push_back("text/uri-list");
    std::string list;
    for (const std::string& u : uris) list += u + "\r\n";

    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    self = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    long version = 0;
    Window target = findTarget(x, y, version);
    if (target == None) {
        say("no-target");
        return 2;
    }
    say("target");
    if (version > kVersion) version = kVersion;

    std::vector<Atom> offered;
    for (const std::string& t : types) offered.push_back(atom(t.c_str()));
    XSetSelectionOwner(dpy, atom("XdndSelection"), self, CurrentTime);
    if (typeList) {
        XChangeProperty(dpy, self, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered.data()),
                        static_cast<int>(offered.size()));
    }
    long inMessage[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < offered.size() && !typeList; ++i) {
        inMessage[i] = static_cast<long>(offered[i]);
    }
    send(target, "XdndEnter", version << 24 | (typeList ? 1 : 0), inMessage[0], inMessage[1],
         inMessage[2]);
    // Move, as a file manager asks within one file system: the receiver must answer copy.
    send(target, "XdndPosition", 0, static_cast<long>(x & 0xffff) << 16 | (y & 0xffff), CurrentTime,
         static_cast<long>(atom("XdndActionMove")));

    XEvent e;
    do {
        if (!nextEvent(e)) {
            say("timeout status");
            return 3;
        }
    } while (!isMessage(e, "XdndStatus"));
    say("status accepted=" + std::to_string(e.xclient.data.l[1] & 1) +
        " action=" + atomName(static_cast<Atom>(e.xclient.data.l[4])));

    // Dropped even when refused: the receiver must not deliver what it turned down.
    send(target, "XdndDrop", 0, CurrentTime, 0, 0);
    if (vanishAfterDrop) {
        say("vanished");
        XCloseDisplay(dpy);
        return 0;
    }
    for (;;) {
        if (!nextEvent(e)) {
            say("timeout finished");
            return 3;
        }
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& q = e.xselectionrequest;
            say("request " + atomName(q.target));
            if (vanishOnRequest) {
                say("vanished");
                XCloseDisplay(dpy);
                return 0;
            }
            if (stall) continue;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = q.requestor;
            reply.xselection.selection = q.selection;
            reply.xselection.target = q.target;
            reply.xselection.time = q.time;
            reply.xselection.property = None;
            bool served = false;
            for (Atom a : offered) served = served || a == q.target;
            if (served && q.target == atom("text/uri-list")) {
                XChangeProperty(dpy, q.requestor, q.property, q.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()),
                                static_cast<int>(list.size()));
                reply.xselection.property = q.property;
            }
            XSendEvent(dpy, q.requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        } else if (isMessage(e, "XdndFinished")) {
            say("finished accepted=" + std::to_string(e.xclient.data.l[1] & 1) +
                " action=" + atomName(static_cast<Atom>(e.xclient.data.l[2])));
            XCloseDisplay(dpy);
            return 0;
        }
    }
}
