#pragma once
// GLUT's glutExit closes the display, and with it Mesa unloads its GL driver, which leaves a
// few buffers of the window's drawable unfreed. The leak checker of sanitizer builds reports
// them at exit in an "unknown module" that no suppression can name. Keeping every loaded
// library mapped until exit gives those frames the driver's name, and the suppressions in
// gl_driver_leaks.cpp then pass over the driver's own leaks, and only those.

// Call once the GL context exists, so that the driver is among the libraries kept.
void keepLoadedLibrariesMapped();
