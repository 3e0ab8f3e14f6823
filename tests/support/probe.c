/* A small GLUT program for the harness's own tests: reports every input
 * event on stdout, one line each, and paints its left half red and its right
 * half blue, so that a grab shows whether pixels come back in place. */
#include <GL/freeglut.h>
#include <stdio.h>
#include <stdlib.h>

static int width, height;

/* Stdout to a pipe is fully buffered, so without the flush a waiting reader would see nothing
   until the buffer filled or the program ended. */
static void report(const char* line) {
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

static void display(void) {
    static int first = 1;
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    /* glClear ignores the viewport but obeys the scissor box, which keeps the second clear in the
       left half: at width 320, columns 0 to 159 turn red and 160 to 319 stay blue. Left enabled,
       the box would also clip the next frame's blue clear. */
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width / 2, height);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glutSwapBuffers();
    /* Reported after the first swap alone, so redraws add no further lines. */
    if (first) {
        first = 0;
        report("shown");
    }
}

static void reshape(int w, int h) {
    char line[64];
    width = w;
    height = h;
    snprintf(line, sizeof line, "reshape %d %d", w, h);
    report(line);
    glutPostRedisplay();
}

static void mouse(int button, int state, int x, int y) {
    char line[64];
    snprintf(line, sizeof line, "%s %d %d %d", state == GLUT_DOWN ? "press" : "release", button,
             x, y);
    report(line);
}

static void motion(int x, int y) {
    char line[64];
    snprintf(line, sizeof line, "drag %d %d", x, y);
    report(line);
}

static void passive(int x, int y) {
    char line[64];
    snprintf(line, sizeof line, "move %d %d", x, y);
    report(line);
}

static void keyboard(unsigned char key, int x, int y) {
    char line[64];
    (void)x;
    (void)y;
    snprintf(line, sizeof line, "key %d", key);
    report(line);
    /* This path ends with status 0 and a return from the main loop with 3, so the exit code tells
       them apart. */
    if (key == 27) exit(0);
}

static void special(int key, int x, int y) {
    char line[64];
    (void)x;
    (void)y;
    snprintf(line, sizeof line, "special %d", key);
    report(line);
}

static void closed(void) { report("closed"); }

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(320, 240);
    glutCreateWindow("probe");
    /* By default freeglut ends the process when its window is closed; with this option
       glutMainLoop returns and the last report is reached. */
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(passive);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    glutCloseFunc(closed);
    glutMainLoop();
    report("main loop returned");
    return 3;
}
