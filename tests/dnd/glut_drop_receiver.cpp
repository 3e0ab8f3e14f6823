// A bare freeglut window with the drop callback installed, reporting on stdout:
// "window ID" once shown, then per drop "drop COUNT", a "path P" line per path and "at X Y"
// as the callback received them (y up from the bottom). No idle callback: freeglut sleeps
// between events, so a drop must wake it.
//   glut_drop_receiver [--uninstalled]   (--uninstalled: install, then pass nullptr)
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstring>

#include "glutDragEvent.h"

namespace {

void onDrop(char** paths, int count, int x, int y) {
    std::printf("drop %d\n", count);
    for (int i = 0; i < count; ++i) std::printf("path %s\n", paths[i]);
    std::printf("at %d %d\n", x, y);
    std::fflush(stdout);
}

void display() {
    static bool shown = false;
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    if (!shown) {
        shown = true;
        std::printf("window %lu\n", static_cast<unsigned long>(glXGetCurrentDrawable()));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool uninstalled = argc > 1 && std::strcmp(argv[1], "--uninstalled") == 0;
    int one = 1;
    glutInit(&one, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(320, 240);
    glutCreateWindow("drop receiver");
    glutDisplayFunc(display);
    glutDragEventFunc(onDrop);
    if (uninstalled) glutDragEventFunc(nullptr);
    glutMainLoop();
}
