#pragma once
// Catches the X errors of a few requests of our own, so that a drag source that has gone away
// cannot end the program through Xlib's default handler (which exits on BadWindow). Errors of
// other requests, or of another display, still go to the handler that was installed before.
// Not nestable; one trap at a time.

#include <X11/Xlib.h>

class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server's answers to the trapped requests and restores the handler.
    // True if none of them failed.
    bool release();

private:
    static int handle(Display* display, XErrorEvent* error);

    Display* display_;
    unsigned long firstSerial_;
    XErrorHandler previous_;
    bool failed_ = false;
    bool active_ = true;
};
