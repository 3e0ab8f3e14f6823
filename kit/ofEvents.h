#pragma once
// The kit's events and the notification functions that deliver every callback to the
// application: handler first, then the kit's own bookkeeping, then listeners.

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "ofTypes.h"

struct ofEventArgs {};
struct ofKeyEventArgs {
    int key;
};
struct ofMouseEventArgs {
    int x, y, button;
};
struct ofResizeEventArgs {
    int width, height;
};

// Listeners are called in order of registration. The list is copied under the lock before the
// calls, so a listener may add or remove listeners; an empty list costs no copy.
template <class Args>
class ofEvent {
public:
    template <class Obj>
    void add(Obj* obj, void (Obj::*method)(Args&)) {
        std::lock_guard<std::mutex> lock(mutex_);
        listeners_.push_back(makeListener(obj, method));
    }

    template <class Obj>
    void remove(Obj* obj, void (Obj::*method)(Args&)) {
        Listener key = makeListener(obj, method);
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->obj == key.obj && it->method == key.method) {
                listeners_.erase(it);
                return;
            }
        }
    }

    void notify(Args& args) {
        std::vector<Listener> snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (listeners_.empty()) return;
            snapshot = listeners_;
        }
        for (const Listener& l : snapshot) l.call(l, args);
    }

private:
    struct Dummy {};
    using Bytes = std::array<unsigned char, sizeof(void (Dummy::*)())>;
    struct Listener {
        void* obj;
        Bytes method;
        void (*call)(const Listener&, Args&);
    };

    template <class Obj>
    static Listener makeListener(Obj* obj, void (Obj::*method)(Args&)) {
        static_assert(sizeof(method) == sizeof(Bytes), "member pointer of unexpected size");
        Listener l{obj, {}, &invoke<Obj>};
        std::memcpy(l.method.data(), &method, sizeof(method));
        return l;
    }

    template <class Obj>
    static void invoke(const Listener& l, Args& args) {
        void (Obj::*method)(Args&);
        std::memcpy(&method, l.method.data(), sizeof(method));
        (static_cast<Obj*>(l.obj)->*method)(args);
    }

    std::mutex mutex_;
    std::vector<Listener> listeners_;
};

struct ofCoreEvents {
    ofEvent<ofEventArgs> setup, update, draw, exit;
    ofEvent<ofResizeEventArgs> windowResized;
    ofEvent<ofKeyEventArgs> keyPressed, keyReleased;
    ofEvent<ofMouseEventArgs> mouseMoved, mouseDragged, mousePressed, mouseReleased;
    ofEvent<ofDragInfo> fileDragEvent;
};

ofCoreEvents& ofEvents();

template <class Args, class Obj>
void ofAddListener(ofEvent<Args>& event, Obj* obj, void (Obj::*method)(Args&)) {
    event.add(obj, method);
}
template <class Args, class Obj>
void ofRemoveListener(ofEvent<Args>& event, Obj* obj, void (Obj::*method)(Args&)) {
    event.remove(obj, method);
}

void ofNotifySetup();
void ofNotifyUpdate();
void ofNotifyDraw();
void ofNotifyExit();
void ofNotifyKeyPressed(int key);
void ofNotifyKeyReleased(int key);
void ofNotifyMouseMoved(int x, int y);
void ofNotifyMouseDragged(int x, int y, int button);
void ofNotifyMousePressed(int x, int y, int button);
void ofNotifyMouseReleased(int x, int y, int button);
void ofNotifyWindowResized(int width, int height);
void ofNotifyDragEvent(ofDragInfo info);

// Reports as the window toolkit delivers them. These apply the kit's rules before notifying:
// pointer reports are dropped until the first frame has been shown, the button of the latest
// accepted press or release is remembered for drags, and a reshape's size is stored first.
void ofReportMouseButton(int button, int state, int x, int y);  // state 0 down, 1 up
void ofReportMouseMotion(int x, int y);                         // a button held
void ofReportMousePassiveMotion(int x, int y);
void ofReportWindowResized(int width, int height);
void ofReportFileDrop(char** paths, int count, int x, int y);

// Key codes as the kit delivers them: characters 0 to 255, special keys 256 to 511.
constexpr int ofKeyFromChar(unsigned char c) { return c; }
constexpr int ofKeyFromSpecial(int glutSpecial) { return glutSpecial | OF_KEY_MODIFIER; }

bool ofGetKeyPressed(int key);
