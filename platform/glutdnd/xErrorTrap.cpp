// The error trap around the drop code's own X requests; see xErrorTrap.h. It changes nothing for
// requests made by anyone else.
#include "xErrorTrap.h"

namespace {
XErrorTrap* activeTrap = nullptr;
}

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), firstSerial_(NextRequest(display)), previous_(XSetErrorHandler(handle)) {
    activeTrap = this;
}

XErrorTrap::~XErrorTrap() { release(); }

bool XErrorTrap::release() {
    if (active_) {
        // Errors arrive asynchronously: without the round trip one could reach the old handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
        activeTrap = nullptr;
        active_ = false;
    }
    return !failed_;
}

int XErrorTrap::handle(Display* display, XErrorEvent* error) {
    XErrorTrap* trap = activeTrap;
    if (trap && display == trap->display_ && error->serial >= trap->firstSerial_) {
        trap->failed_ = true;
        return 0;
    }
    return trap && trap->previous_ ? trap->previous_(display, error) : 0;
}
