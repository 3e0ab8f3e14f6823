/*
 * Carries window input and run-loop steps to the application first and then to the listeners in
 * ofEvents(). The ofReport functions take raw window values, apply the first-frame gate to pointer
 * input, update shared state and call the ofNotify functions, which do the delivery. With no
 * application installed, its handler is skipped and the listeners are still notified.
 */
#include "ofEvents.h"

#include "ofAppRunner.h"
#include "ofKitState.h"

namespace {
ofKitState::Input& input() { return ofKit().input; }

// Guards the held array: a code outside 0 to kKeyCodes - 1 still reaches the handlers but is not
// recorded, so ofGetKeyPressed answers false for it.
bool isKeyCode(int key) { return key >= 0 && key < ofKitState::Input::kKeyCodes; }

// The kit writes the pointer position only after the handler has returned, so a handler still
// sees the previous one.
void storePointer(ofBaseApp* app, int x, int y) {
    app->mouseX = x;
    app->mouseY = y;
}

// Pointer reports before the first frame has been shown are dropped whole.
bool pointerGateOpen() { return ofGetFrameNum() > 0; }
}  // namespace

ofCoreEvents& ofEvents() { return ofKit().events; }

void ofNotifySetup() {
    if (ofBaseApp* app = ofGetAppPtr()) app->setup();
    ofEventArgs args;
    ofEvents().setup.notify(args);
}

void ofNotifyUpdate() {
    if (ofBaseApp* app = ofGetAppPtr()) app->update();
    ofEventArgs args;
    ofEvents().update.notify(args);
}

void ofNotifyDraw() {
    if (ofBaseApp* app = ofGetAppPtr()) app->draw();
    ofEventArgs args;
    ofEvents().draw.notify(args);
}

void ofNotifyExit() {
    if (ofBaseApp* app = ofGetAppPtr()) app->exit();
    ofEventArgs args;
    ofEvents().exit.notify(args);
}

void ofNotifyKeyPressed(int key) {
    // Recorded before the handler runs, so ofGetKeyPressed is already true for this key inside
    // keyPressed.
    if (isKeyCode(key)) input().held[key] = true;
    if (ofBaseApp* app = ofGetAppPtr()) app->keyPressed(key);
    ofKeyEventArgs args{key};
    ofEvents().keyPressed.notify(args);
    // Checked last, so handlers and listeners see the Escape press before the process ends, and
    // one that clears escapeQuits still prevents the exit.
    if (key == OF_KEY_ESC && input().escapeQuits) ofExitApp();
}

void ofNotifyKeyReleased(int key) {
    if (isKeyCode(key)) input().held[key] = false;
    if (ofBaseApp* app = ofGetAppPtr()) app->keyReleased(key);
    ofKeyEventArgs args{key};
    ofEvents().keyReleased.notify(args);
}

bool ofGetKeyPressed(int key) { return isKeyCode(key) && input().held[key]; }

void ofNotifyMouseMoved(int x, int y) {
    if (ofBaseApp* app = ofGetAppPtr()) {
        app->mouseMoved(x, y);
        // Listeners run after this store: on a move from x = 10 to x = 12, mouseMoved finds mouseX
        // at 10 and a listener finds it at 12.
        storePointer(app, x, y);
    }
    ofMouseEventArgs args{x, y, 0};
    ofEvents().mouseMoved.notify(args);
}

void ofNotifyMouseDragged(int x, int y, int button) {
    if (ofBaseApp* app = ofGetAppPtr()) {
        app->mouseDragged(x, y, button);
        storePointer(app, x, y);
    }
    ofMouseEventArgs args{x, y, button};
    ofEvents().mouseDragged.notify(args);
}

void ofNotifyMousePressed(int x, int y, int button) {
    if (ofBaseApp* app = ofGetAppPtr()) {
        app->mousePressed(x, y, button);
        storePointer(app, x, y);
    }
    ofMouseEventArgs args{x, y, button};
    ofEvents().mousePressed.notify(args);
}

void ofNotifyMouseReleased(int x, int y, int button) {
    if (ofBaseApp* app = ofGetAppPtr()) {
        app->mouseReleased(x, y, button);
        app->mouseReleased();
        storePointer(app, x, y);
    }
    ofMouseEventArgs args{x, y, button};
    ofEvents().mouseReleased.notify(args);
}

void ofNotifyWindowResized(int width, int height) {
    if (ofBaseApp* app = ofGetAppPtr()) app->windowResized(width, height);
    ofResizeEventArgs args{width, height};
    ofEvents().windowResized.notify(args);
}

void ofNotifyDragEvent(ofDragInfo info) {
    if (ofBaseApp* app = ofGetAppPtr()) app->dragEvent(info);
    ofEvents().fileDragEvent.notify(info);
}

void ofReportMouseButton(int button, int state, int x, int y) {
    if (!pointerGateOpen()) return;
    // GLUT sends 0 for a press and 1 for a release.
    if (state == 0) {
        ofNotifyMousePressed(x, y, button);
    } else if (state == 1) {
        ofNotifyMouseReleased(x, y, button);
    }
    // GLUT's motion callback names no button, so drags report this one: after pressing 0 and then
    // 2, they carry 2.
    input().buttonInUse = button;
}

void ofReportMouseMotion(int x, int y) {
    if (!pointerGateOpen()) return;
    ofNotifyMouseDragged(x, y, input().buttonInUse);
}

void ofReportMousePassiveMotion(int x, int y) {
    if (!pointerGateOpen()) return;
    ofNotifyMouseMoved(x, y);
}

// Not gated on the first frame as pointer reports are, so a resize that arrives earlier still
// updates the size.
void ofReportWindowResized(int width, int height) {
    // Stored first, so the handler already reads the new size.
    ofKit().size.width = width;
    ofKit().size.height = height;
    ofNotifyWindowResized(width, height);
}

void ofReportFileDrop(char** paths, int count, int x, int y) {
    ofDragInfo info;
    info.position.x = static_cast<float>(x);
    // Flipped to count up from the bottom edge, unlike mouse positions: in a window 768 high, a
    // drop at y = 100 is reported as 668.
    info.position.y = static_cast<float>(ofGetHeight() - y);
    info.position.z = 0;
    for (int i = 0; i < count; ++i) info.files.emplace_back(paths[i]);
    ofNotifyDragEvent(info);
}
