#pragma once
// Start-up, the run loop's steps and the process's end, and the queries an application makes.

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"

// Creates the window through the given one, which the kit uses but never deletes; loads GL
// extensions and installs the OpenGL renderer.
void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode);
// Takes ownership of the application and runs it; with a GLUT window it does not return.
void ofRunApp(ofBaseApp* app);

ofBaseApp* ofGetAppPtr();
void ofExitApp();
// Registered with atexit: releases the kit's services, then the application's exit().
void ofExitCallback();

int ofGetWidth();
int ofGetHeight();
float ofGetFrameRate();
int ofGetFrameNum();

// The run loop's steps, as a window calls them. Idle: the frame-rate figure, then update.
void ofFrameIdle();
// Display: the frame's set-up at the window's size, then draw; ofFrameShown after the swap.
void ofFrameDisplay(int width, int height);
void ofFrameShown();
