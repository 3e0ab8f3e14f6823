// The yardstick for the benchmark: the sketch's frame written straight on
// freeglut, GL and GLU, with no kit in between. It draws what the sketch draws
// (clear to black, screen projection, 50 blended triangles from one vertex
// array, swap) and prints the same frame-rate line per update, so the
// difference between the two is the kit's cost.
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int kTriangles = 50;
constexpr int kEscape = 27;

struct Triangle {
    float x1, y1, x2, y2;
    float vx1, vy1, vx2, vy2;
    int green;
};

Triangle triangles[kTriangles];
GLfloat vertices[9];  // the one array every triangle is drawn from
int width = 1024;
int height = 768;
int mouseX = 0;
int mouseY = 0;

float frameRate = 60.0f;
float lastTime = 0.0f;
long long startMillis = 0;

long long nowMillis() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

float elapsedSeconds() {
    return static_cast<float>(nowMillis() - startMillis) / 1000.0f;
}

// rand() yields 0..2^31-1; scale by 2^-31 so the top end reaches max.
float randomTo(float max) {
    return static_cast<float>(std::rand()) * max * (1.0f / 2147483648.0f);
}

float randomSigned() {
    return static_cast<float>(std::rand() / 2147483648.0 * 2.0 - 1.0);
}

void setupTriangles() {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    for (Triangle& t : triangles) {
        t.x1 = randomTo(w);
        t.y1 = randomTo(h);
        t.x2 = randomTo(w);
        t.y2 = randomTo(h);
        t.vx1 = randomSigned();
        t.vy1 = randomSigned();
        t.vx2 = randomSigned();
        t.vy2 = randomSigned();
        t.green = static_cast<int>(randomTo(255.0f));
    }
}

void bounce(float pos, float& vel, float size) {
    if (pos < 0.0f || pos > size) vel = -vel;
}

void update() {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    for (Triangle& t : triangles) {
        t.x1 += t.vx1;
        t.y1 += t.vy1;
        t.x2 += t.vx2;
        t.y2 += t.vy2;
        bounce(t.x1, t.vx1, w);
        bounce(t.y1, t.vy1, h);
        bounce(t.x2, t.vx2, w);
        bounce(t.y2, t.vy2, h);
    }
    std::printf("Frame rate: %f \n", static_cast<double>(frameRate));
}

void idle() {
    const float now = elapsedSeconds();
    const float interval = now - lastTime;
    if (static_cast<double>(interval) > 0.00001) {
        frameRate = frameRate * 0.9f + (1.0f / interval) * 0.1f;
    }
    lastTime = now;
    update();
    glutPostRedisplay();
}

// One unit is one pixel at z = 0, origin top-left, y down.
void screenProjection() {
    const double w = width;
    const double h = height;
    const double dist = (h / 2.0) / std::tan(M_PI / 6.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, w / h, dist / 10.0, dist * 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(w / 2.0, h / 2.0, dist, w / 2.0, h / 2.0, 0.0, 0.0, 1.0, 0.0);
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, static_cast<GLfloat>(-h), 0.0f);
}

void display() {
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screenProjection();
    const float mx = static_cast<float>(mouseX);
    const float my = static_cast<float>(mouseY);
    for (const Triangle& t : triangles) {
        glColor4f(1.0f, static_cast<float>(t.green) / 255.0f, 0.0f, 100.0f / 255.0f);
        vertices[0] = t.x1;
        vertices[1] = t.y1;
        vertices[3] = t.x2;
        vertices[4] = t.y2;
        vertices[6] = mx;
        vertices[7] = my;
        glDrawArrays(GL_TRIANGLE_FAN, 0, 3);
    }
    glutSwapBuffers();
}

void reshape(int w, int h) {
    width = w;
    height = h;
}

void pointer(int x, int y) {
    mouseX = x;
    mouseY = y;
}

void button(int, int, int x, int y) {
    pointer(x, y);
}

void keyboard(unsigned char key, int, int) {
    if (key == kEscape) std::exit(0);
}

}  // namespace

int main() {
    // GLUT gets an argument list of its own: the command line is not ours to pass on.
    int argc = 1;
    char name[] = "reference-sketch";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("");
    width = glutGet(GLUT_WINDOW_WIDTH);
    height = glutGet(GLUT_WINDOW_HEIGHT);

    // State that never changes is set once, here, not per frame.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);

    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMotionFunc(pointer);
    glutPassiveMotionFunc(pointer);
    glutMouseFunc(button);

    timeval tv;
    gettimeofday(&tv, nullptr);
    std::srand(static_cast<unsigned>(tv.tv_sec ^ tv.tv_usec ^ getpid()));
    startMillis = nowMillis();
    setupTriangles();
    update();
    glutMainLoop();
    return 0;
}
