// The XDND (version 5) target behind glutDragEventFunc, on freeglut's own X connection.
// freeglut reads every event and offers no hook for raw ones, so an Xlib wire-to-event hook
// copies the XDND messages and selection answers into a small queue while freeglut keeps its
// copy (it ignores them), and a zero-delay GLUT timer does the protocol work from the main
// loop. Nothing runs while no drag is under way.
// Left out: XdndProxy, INCR transfers (such a drop is refused), actions other than copy, the
// "no more positions inside this rectangle" hint, several windows or displays.
#include "glutDragEvent.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "uriList.h"
#include "xErrorTrap.h"

// Last: it declares XESetWireToEvent but also defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

using DropCallback = void (*)(char**, int, int, int);
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

constexpr long kXdndVersion = 5;
constexpr int kTransferTimeoutMs = 3000;
constexpr std::size_t kQueueCapacity = 32;
// Property reads are in 32-bit units: 64 MiB of uri-list is far beyond any real drop.
constexpr long kMaxListLongs = 16L << 20;

enum AtomIndex {
    kAware, kEnter, kPosition, kStatus, kLeave, kDrop, kFinished, kSelection, kTypeList,
    kActionCopy, kUriList, kIncr, kProperty0, kProperty1, kAtomCount
};
const char* const kAtomNames[kAtomCount] = {
    "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
    "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionCopy", "text/uri-list", "INCR",
    "GLUTDND_DROP_0", "GLUTDND_DROP_1",
};

// The drag over the window now, from its XdndEnter on.
struct Drag {
    Window source = None;
    long version = 0;
    bool offersUriList = false;
    bool hasPosition = false;
    int rootX = 0, rootY = 0;
};

// A drop waiting for the selection's data.
struct Transfer {
    bool pending = false;
    Window source = None;
    Atom property = None;
    int x = 0, yUp = 0;
    int generation = 0;
};

struct Receiver {
    Display* display = nullptr;
    Window window = None;
    DropCallback callback = nullptr;
    Atom atoms[kAtomCount] = {};
    std::string hostName;
    WireToEvent previousClientMessage = nullptr;
    WireToEvent previousSelectionNotify = nullptr;

    // Filled by the wire hook, emptied by the timer: fixed, the hook must not allocate.
    XEvent queue[kQueueCapacity];
    std::size_t queueHead = 0, queueSize = 0;
    bool timerScheduled = false;

    Drag drag;
    Transfer transfer;
};

Receiver r;

Atom atom(AtomIndex i) { return r.atoms[i]; }

// ---- Inside Xlib's event reading: no Xlib call here, and the event always goes on to freeglut.

bool isXdndEvent(const XEvent& e) {
    if (e.type == ClientMessage) {
        const XClientMessageEvent& m = e.xclient;
        Atom t = m.message_type;
        return m.window == r.window && m.format == 32 &&
               (t == atom(kEnter) || t == atom(kPosition) || t == atom(kLeave) || t == atom(kDrop));
    }
    return e.type == SelectionNotify && e.xselection.requestor == r.window &&
           e.xselection.selection == atom(kSelection);
}

void processQueue(int);

void enqueue(const XEvent& e) {
    if (r.queueSize == kQueueCapacity) {
        // A source flooding positions: the newest supersedes the last queued one.
        XEvent& last = r.queue[(r.queueHead + r.queueSize - 1) % kQueueCapacity];
        bool positions = e.type == ClientMessage && last.type == ClientMessage &&
                         e.xclient.message_type == atom(kPosition) &&
                         last.xclient.message_type == atom(kPosition);
        if (positions) last = e;
        return;  // else dropped: its source times out, we never block
    }
    r.queue[(r.queueHead + r.queueSize) % kQueueCapacity] = e;
    ++r.queueSize;
    // GLUT_INIT_STATE: freeglut exits when a timer is set after it has shut down.
    if (!r.timerScheduled && glutGet(GLUT_INIT_STATE)) {
        r.timerScheduled = true;
        glutTimerFunc(0, processQueue, 0);
    }
}

Bool wireToEvent(Display* display, XEvent* event, xEvent* wire, WireToEvent previous) {
    Bool keep = previous(display, event, wire);
    if (keep && display == r.display && isXdndEvent(*event)) enqueue(*event);
    return keep;
}
Bool clientMessageHook(Display* d, XEvent* e, xEvent* w) {
    return wireToEvent(d, e, w, r.previousClientMessage);
}
Bool selectionNotifyHook(Display* d, XEvent* e, xEvent* w) {
    return wireToEvent(d, e, w, r.previousSelectionNotify);
}

// ---- Requests, each under an error trap: the source may be gone at any moment.

void sendToSource(Window source, AtomIndex type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = r.display;
    e.xclient.window = source;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(r.window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XErrorTrap trap(r.display);
    XSendEvent(r.display, source, False, NoEventMask, &e);
    trap.release();
}

void sendStatus(Window source, bool accept) {
    // Bit 1: keep sending positions, the drop position comes only from them.
    sendToSource(source, kStatus, accept ? 3 : 0, 0, 0,
                 accept ? static_cast<long>(atom(kActionCopy)) : 0);
}

void sendFinished(Window source, bool accepted) {
    sendToSource(source, kFinished, accepted ? 1 : 0,
                 accepted ? static_cast<long>(atom(kActionCopy)) : 0, 0, 0);
}

bool typeListOffersUriList(Window source) {
    XErrorTrap trap(r.display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(r.display, source, atom(kTypeList), 0, 1024, False, XA_ATOM,
                                    &type, &format, &count, &after, &data);
    bool found = false;
    if (status == Success && type == XA_ATOM && format == 32 && data) {
        // Format-32 items come back as C longs, whatever their size on the wire.
        const unsigned long* types = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = types[i] == atom(kUriList);
    }
    if (data) XFree(data);
    return trap.release() && found;
}

// The root position in window pixels, y counted up from the bottom, as GLUT's drop reports it.
bool windowPosition(int rootX, int rootY, int& x, int& yUp) {
    XErrorTrap trap(r.display);
    XWindowAttributes attributes;
    Window child = None;
    int wx = 0, wy = 0;
    bool ok = XGetWindowAttributes(r.display, r.window, &attributes) &&
              XTranslateCoordinates(r.display, attributes.root, r.window, rootX, rootY, &wx, &wy,
                                    &child);
    if (!trap.release() || !ok) return false;
    x = wx;
    yUp = attributes.height - wy;
    return true;
}

bool readUriList(Atom property, std::vector<std::string>& paths) {
    XErrorTrap trap(r.display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(r.display, r.window, property, 0, kMaxListLongs, True,
                                    AnyPropertyType, &type, &format, &count, &after, &data);
    bool ok = status == Success && type != atom(kIncr) && format == 8 && after == 0;
    if (ok) {
        std::string_view list(data ? reinterpret_cast<const char*>(data) : "", count);
        paths = decodeUriList(list, r.hostName);
    }
    if (data) XFree(data);
    return trap.release() && ok;
}

// ---- The protocol, from the GLUT timer.

void releaseTransfer() {
    if (!r.transfer.pending) return;
    r.transfer.pending = false;
    sendFinished(r.transfer.source, false);
}

void onTransferTimeout(int generation) {
    if (r.transfer.pending && r.transfer.generation == generation) releaseTransfer();
}

bool accepting(const Drag& drag) { return r.callback && drag.offersUriList; }

void onEnter(const XClientMessageEvent& m) {
    releaseTransfer();
    r.drag = {};
    r.drag.source = static_cast<Window>(m.data.l[0]);
    r.drag.version = (static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xff;
    for (int i = 2; i <= 4; ++i) {
        if (static_cast<Atom>(m.data.l[i]) == atom(kUriList)) r.drag.offersUriList = true;
    }
    if (!r.drag.offersUriList && (m.data.l[1] & 1)) {
        r.drag.offersUriList = typeListOffersUriList(r.drag.source);
    }
}

void onPosition(const XClientMessageEvent& m) {
    Window source = static_cast<Window>(m.data.l[0]);
    if (source != r.drag.source) {
        sendStatus(source, false);  // no XdndEnter seen: refuse rather than leave it waiting
        return;
    }
    unsigned long packed = static_cast<unsigned long>(m.data.l[2]);
    r.drag.rootX = static_cast<int>((packed >> 16) & 0xffff);
    r.drag.rootY = static_cast<int>(packed & 0xffff);
    r.drag.hasPosition = true;
    sendStatus(source, accepting(r.drag));
}

void onLeave(const XClientMessageEvent& m) {
    if (static_cast<Window>(m.data.l[0]) == r.drag.source) r.drag = {};
}

void onDrop(const XClientMessageEvent& m) {
    Window source = static_cast<Window>(m.data.l[0]);
    Drag drag = r.drag;
    bool known = source == drag.source;
    if (known) r.drag = {};
    Transfer t;
    if (!known || !accepting(drag) || !drag.hasPosition ||
        !windowPosition(drag.rootX, drag.rootY, t.x, t.yUp)) {
        sendFinished(source, false);
        return;
    }
    // A source released earlier may still answer its old request: each transfer writes to the
    // other property, so such a late answer cannot pass for this one.
    t.generation = r.transfer.generation + 1;
    t.property = atom(t.generation % 2 ? kProperty1 : kProperty0);
    t.source = source;
    Time time = drag.version >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime;
    XErrorTrap trap(r.display);
    XConvertSelection(r.display, atom(kSelection), atom(kUriList), t.property, r.window, time);
    if (!trap.release()) {
        sendFinished(source, false);
        return;
    }
    t.pending = true;
    r.transfer = t;
    glutTimerFunc(kTransferTimeoutMs, onTransferTimeout, t.generation);
}

void deliver(std::vector<std::string>& paths, int x, int yUp) {
    std::vector<char*> names;
    names.reserve(paths.size() + 1);
    for (std::string& p : paths) names.push_back(p.data());
    names.push_back(nullptr);
    r.callback(names.data(), static_cast<int>(paths.size()), x, yUp);
}

void onSelectionNotify(const XSelectionEvent& e) {
    // property None: the owner refused or has gone; that ends the pending transfer too.
    if (!r.transfer.pending || (e.property != None && e.property != r.transfer.property)) return;
    Transfer t = r.transfer;
    r.transfer.pending = false;
    std::vector<std::string> paths;
    bool ok = e.property != None && e.target == atom(kUriList) && readUriList(e.property, paths) &&
              r.callback;
    // The source first: a slow application callback must not keep it waiting.
    sendFinished(t.source, ok);
    if (ok) deliver(paths, t.x, t.yUp);
}

void handle(const XEvent& e) {
    if (e.type == SelectionNotify) {
        onSelectionNotify(e.xselection);
        return;
    }
    const XClientMessageEvent& m = e.xclient;
    if (m.message_type == atom(kEnter)) onEnter(m);
    else if (m.message_type == atom(kPosition)) onPosition(m);
    else if (m.message_type == atom(kLeave)) onLeave(m);
    else if (m.message_type == atom(kDrop)) onDrop(m);
}

void processQueue(int) {
    r.timerScheduled = false;
    // Our own round trips may queue more events meanwhile; they are handled in this pass.
    while (r.queueSize > 0) {
        XEvent e = r.queue[r.queueHead];
        r.queueHead = (r.queueHead + 1) % kQueueCapacity;
        --r.queueSize;
        handle(e);
    }
}

// ---- Installation.

std::string thisHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool attachTo(Display* display) {
    if (r.display == display) return true;
    if (r.display) {
        std::fprintf(stderr, "glutDragEventFunc: drops reach the first display's window only\n");
        return false;
    }
    if (!XInternAtoms(display, const_cast<char**>(kAtomNames), kAtomCount, False, r.atoms)) {
        std::fprintf(stderr, "glutDragEventFunc: cannot intern the XDND atoms\n");
        return false;
    }
    r.display = display;
    r.hostName = thisHostName();
    r.previousClientMessage = XESetWireToEvent(display, ClientMessage, clientMessageHook);
    r.previousSelectionNotify = XESetWireToEvent(display, SelectionNotify, selectionNotifyHook);
    return true;
}

}  // namespace

void glutDragEventFunc(DropCallback callback) {
    r.callback = callback;
    if (!callback) return;  // the window stays XDND-aware and refuses what comes

    // freeglut makes its context current on the top-level window itself, on its own display.
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    if (!display || window == None) {
        std::fprintf(stderr, "glutDragEventFunc: no current GLUT window; drops are not received\n");
        r.callback = nullptr;
        return;
    }
    if (!attachTo(display)) {
        r.callback = nullptr;
        return;
    }
    if (window == r.window) return;

    releaseTransfer();
    r.drag = {};
    r.window = window;
    long version = kXdndVersion;
    XErrorTrap trap(display);
    XChangeProperty(display, window, atom(kAware), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
    if (!trap.release()) {
        std::fprintf(stderr, "glutDragEventFunc: cannot mark the window for drops\n");
        r.window = None;
        r.callback = nullptr;
    }
}
