#pragma once
// Drawing state and drawing: what the application sets and draws goes to the current renderer.

#include "ofBaseRenderer.h"
#include "ofTypes.h"

// Makes the renderer current and applies the current style to it.
void ofSetCurrentRenderer(ofPtr<ofBaseRenderer> renderer);
ofPtr<ofBaseRenderer> ofGetCurrentRenderer();
const ofStyle& ofGetStyle();

// Records the colour that every frame starts from; draws nothing itself.
void ofBackground(int r, int g, int b, int a = 255);
void ofEnableAlphaBlending();
// Only outlines would be smoothed; the shapes drawn here are filled.
void ofEnableSmoothing();
void ofSetColor(int r, int g, int b, int a = 255);
void ofTriangle(float x1, float y1, float x2, float y2, float x3, float y3);

// One frame's set-up before the application draws: whole-window viewport, the clear to the
// background colour, the screen projection.
void ofSetupFrame(int width, int height);
