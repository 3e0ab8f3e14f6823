#pragma once
// The kit's small shared types: owning pointer, points, colours, the drawing style, and the
// records handed to drop and message handlers.

#include <memory>
#include <string>
#include <vector>

template <class T>
using ofPtr = std::shared_ptr<T>;

struct ofPoint {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct ofColor {
    unsigned char r = 255, g = 255, b = 255, a = 255;
};

enum ofBlendMode {
    OF_BLENDMODE_DISABLED = 0,
    OF_BLENDMODE_ALPHA = 1,
};

enum ofWindowMode {
    OF_WINDOW = 0,
    OF_FULLSCREEN = 1,
    OF_GAME_MODE = 2,
};

// The drawing state that the renderer follows: filled shapes in one colour, blending off.
struct ofStyle {
    ofColor color;
    ofColor background{200, 200, 200, 255};
    ofBlendMode blendingMode = OF_BLENDMODE_DISABLED;
    bool bFill = true;
    bool smoothing = false;
};

struct ofDragInfo {
    std::vector<std::string> files;
    ofPoint position;
};

struct ofMessage {
    std::string message;
};

constexpr int OF_KEY_ESC = 27;
// Special keys arrive with this bit set, so they never share a code with a character.
constexpr int OF_KEY_MODIFIER = 0x0100;
