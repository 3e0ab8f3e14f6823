#include "ofKitState.h"

#include <new>

namespace {
// Constructed before main, so its destructor (which deletes the application) runs after the
// kit's exit handler, registered later in ofRunApp.
ofKitState kit;
}  // namespace

ofKitState& ofKit() { return kit; }

void ofResetKitState() {
    kit.run = {};
    kit.size = {};
    kit.frame = {};
    kit.clock = {};
    kit.input = {};
    kit.graphics = {};
    kit.log = {};
    kit.events.~ofCoreEvents();
    new (&kit.events) ofCoreEvents();
}
