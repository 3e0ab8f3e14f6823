#pragma once
// GLUT's drag-and-drop entry, which freeglut does not have: files dropped on the window from a
// file manager or toolkit (XDND, text/uri-list) reach the callback as local paths.
// One window only: the one current when the callback is installed. No other data types, no
// Move or Link (every drop is a copy), no drag feedback beyond accepting or refusing.

// Installs the drop callback for GLUT's current window (call after glutCreateWindow, with its
// context current). nullptr uninstalls: drops are then refused.
//
// The callback runs from GLUT's main loop, once per completed drop, with the decoded paths in
// list order (count may be 0) and the drop position in window pixels: x from the left edge,
// y counted up from the bottom edge. The paths are valid only during the call.
void glutDragEventFunc(void (*callback)(char** paths, int count, int x, int y));
