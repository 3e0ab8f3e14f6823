/*
 * Setters record each value in the shared style and pass colour and blending on at once if a
 * renderer is current. Without one, the style still changes and drawing does nothing; a renderer
 * set later receives the stored values. The background waits in the style until the next frame's
 * set-up clears with it.
 */
#include "ofGraphics.h"

#include "ofKitState.h"

namespace {
ofKitState::Graphics& graphics() { return ofKit().graphics; }

// Keeps the low eight bits, so 256 is stored as 0 and 300 as 44.
unsigned char channel(int v) { return static_cast<unsigned char>(v); }
}  // namespace

void ofSetCurrentRenderer(ofPtr<ofBaseRenderer> renderer) {
    graphics().renderer = std::move(renderer);
    ofBaseRenderer* r = graphics().renderer.get();
    if (!r) return;
    const ofStyle& style = graphics().style;
    r->setColor(style.color.r, style.color.g, style.color.b, style.color.a);
    r->setBlendMode(style.blendingMode);
}

ofPtr<ofBaseRenderer> ofGetCurrentRenderer() { return graphics().renderer; }
const ofStyle& ofGetStyle() { return graphics().style; }

void ofBackground(int r, int g, int b, int a) {
    graphics().style.background = {channel(r), channel(g), channel(b), channel(a)};
}

void ofEnableAlphaBlending() {
    graphics().style.blendingMode = OF_BLENDMODE_ALPHA;
    if (auto* r = graphics().renderer.get()) r->setBlendMode(OF_BLENDMODE_ALPHA);
}

void ofEnableSmoothing() { graphics().style.smoothing = true; }

void ofSetColor(int r, int g, int b, int a) {
    graphics().style.color = {channel(r), channel(g), channel(b), channel(a)};
    if (auto* renderer = graphics().renderer.get()) renderer->setColor(r, g, b, a);
}

void ofTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (auto* r = graphics().renderer.get()) r->drawTriangle(x1, y1, 0, x2, y2, 0, x3, y3, 0);
}

void ofSetupFrame(int width, int height) {
    ofBaseRenderer* r = graphics().renderer.get();
    if (!r) return;
    r->viewport(0, 0, width, height);
    if (graphics().autoBackground) {
        const ofColor& bg = graphics().style.background;
        r->clear(bg.r, bg.g, bg.b, bg.a);
    }
    // At 60 degrees a 600-pixel height puts the eye about 520 units away, 300 / tan 30.
    r->setupScreenPerspective(static_cast<float>(width), static_cast<float>(height), 60);
}
