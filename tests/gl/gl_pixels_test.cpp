// The OpenGL renderer and the frame set-up, read back as real pixels from a real GL context on
// a private Xvfb. Every picture is compared pixel by pixel with a small model: a pixel belongs
// to a triangle when its centre lies inside, and each triangle moves the pixels it covers
// c * a + d * (1 - a) toward its colour, rounded to 8 bits.

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ofKitState.h"
#include "ofMain.h"
#include "xharness.h"

namespace {

constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 240;
constexpr int kAlpha = 100;  // the sketch's alpha on the 0-to-255 scale

// A pixel centre nearer to an edge than this may fall either way: the rasteriser breaks ties
// by its own rule, and the projection moves vertices by rounding.
constexpr double kEdgeSlack = 0.05;
// Allowed difference per channel from the model's rounding of the blend: Mesa's llvmpipe
// rounds c * a and d * (1 - a) to 8 bits each before adding them, so green 200 over 60 reads
// 114 where the rounded sum is 115.
constexpr int kChannelSlack = 1;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}
bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= kChannelSlack && std::abs(a.g - b.g) <= kChannelSlack &&
           std::abs(a.b - b.b) <= kChannelSlack;
}

struct Tri {
    float x1, y1, x2, y2, x3, y3;
};
struct Layer {
    Tri tri;
    int green;
};

// A frame as read back, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Picture readFrame(int width, int height) {
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> raw(std::size_t(width) * height * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    Picture p{width, height, std::vector<Rgb>(std::size_t(width) * height)};
    // GL's rows run up from the viewport's lower-left corner; the frame's run down from its top.
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = &raw[std::size_t(height - 1 - y) * width * 3];
        for (int x = 0; x < width; ++x)
            p.pixels[std::size_t(y) * width + x] = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    }
    return p;
}

// One frame as the kit's display makes it: set-up at the given size, then the triangles.
Picture drawFrame(int width, int height, const std::vector<Layer>& layers) {
    ofSetupFrame(width, height);
    for (const Layer& l : layers) {
        ofSetColor(255, l.green, 0, kAlpha);
        ofTriangle(l.tri.x1, l.tri.y1, l.tri.x2, l.tri.y2, l.tri.x3, l.tri.y3);
    }
    return readFrame(width, height);
}

enum class Cover { Out, In, Edge };

Cover cover(const Tri& t, int x, int y) {
    double px = x + 0.5, py = y + 0.5;
    double area2 = (double(t.x2) - t.x1) * (double(t.y3) - t.y1) -
                   (double(t.y2) - t.y1) * (double(t.x3) - t.x1);
    if (area2 == 0) return Cover::Out;
    double sign = area2 > 0 ? 1 : -1;
    // Signed distance of the centre from edge a-b, positive on the triangle's side.
    auto inside = [&](double ax, double ay, double bx, double by) {
        return sign * ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) /
               std::hypot(bx - ax, by - ay);
    };
    double d[3] = {inside(t.x1, t.y1, t.x2, t.y2), inside(t.x2, t.y2, t.x3, t.y3),
                   inside(t.x3, t.y3, t.x1, t.y1)};
    bool edge = false;
    for (double e : d) {
        if (e < -kEdgeSlack) return Cover::Out;
        if (e <= kEdgeSlack) edge = true;
    }
    return edge ? Cover::Edge : Cover::In;
}

int blendChannel(int dest, double colour) {
    const double a = kAlpha / 255.0;
    return static_cast<int>(std::lround((colour * a + dest / 255.0 * (1 - a)) * 255));
}
Rgb over(const Rgb& dest, int green) {
    return {blendChannel(dest.r, 1.0), blendChannel(dest.g, green / 255.0),
            blendChannel(dest.b, 0.0)};
}

Rgb modelAt(const std::vector<Layer>& layers, Rgb background, int x, int y) {
    Rgb c = background;
    for (const Layer& l : layers)
        if (cover(l.tri, x, y) == Cover::In) c = over(c, l.green);
    return c;
}

// Every pixel of the frame against the model; where a centre lies on an edge, either outcome
// of that triangle is accepted.
::testing::AssertionResult matchesModel(const Picture& p, const std::vector<Layer>& layers,
                                        Rgb background) {
    int bad = 0;
    std::ostringstream detail;
    std::vector<Cover> covers(layers.size());
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            int edges = 0;
            for (std::size_t i = 0; i < layers.size(); ++i) {
                covers[i] = cover(layers[i].tri, x, y);
                edges += covers[i] == Cover::Edge;
            }
            bool ok = false;
            Rgb expected;
            for (unsigned mask = 0; !ok && mask < (1u << edges); ++mask) {
                Rgb c = background;
                unsigned bit = 0;
                for (std::size_t i = 0; i < layers.size(); ++i) {
                    bool on = covers[i] == Cover::In;
                    if (covers[i] == Cover::Edge) on = (mask >> bit++) & 1u;
                    if (on) c = over(c, layers[i].green);
                }
                if (mask == 0) expected = c;
                ok = near(c, p.at(x, y));
            }
            if (!ok && bad++ < 8)
                detail << "\n  pixel (" << x << ", " << y << ") is " << p.at(x, y) << ", expected "
                       << expected;
        }
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << bad << " of " << p.width * p.height << " pixels of the " << p.width << "x" << p.height
           << " frame differ" << detail.str();
}

std::vector<Layer> redTriangle(const Tri& t) { return {{t, 0}}; }

// The kit's window and GL context, once per process: GLUT is initialised only once.
class GlWindow : public ::testing::Environment {
public:
    void SetUp() override {
        xvfb_.emplace();
        setenv("DISPLAY", xvfb_->display().c_str(), 1);
        ofSetupOpenGL(&window_, kWindowWidth, kWindowHeight, OF_WINDOW);
        // Let the window map, as the program's does before its first frame. GLUT handles no
        // events without a display callback; the tests draw by themselves.
        glutDisplayFunc([] {});
        for (int i = 0; i < 5; ++i) glutMainLoopEvent();
        open_ = true;
    }
    void TearDown() override {
        // Close the connection before the server goes, or Xlib ends the process on the lost link.
        if (open_) glutExit();
        open_ = false;
        xvfb_.reset();
    }

private:
    std::optional<xh::XServer> xvfb_;
    ofAppGlutWindow window_;
    bool open_ = false;
};

class GlPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ofBackground(0, 0, 0, 255);
        ofEnableAlphaBlending();
        // The kit has no call that turns smoothing off again; a repeated run starts without it.
        ofKit().graphics.style.smoothing = false;
    }
};

TEST_F(GlPixels, OneUnitIsOnePixelFromTheTopLeftCornerAtEveryFrameSize) {
    struct Case {
        const char* what;
        Tri tri;
    };
    const Case cases[] = {
        {"right angle at the top-left", {10, 20, 50, 20, 10, 60}},
        {"the same, other winding", {10, 20, 10, 60, 50, 20}},
        {"fractional vertices", {100.25f, 30.5f, 290.75f, 130.125f, 150.5f, 220.875f}},
        {"reaching past every edge", {-50, -40, 400, -10, 60, 300}},
        {"far outside, as a pointer may be", {160, 120, -3000, 2000, 5000, -4000}},
    };
    // The second frame is smaller and of another shape: nothing may scale or move with it.
    const int sizes[][2] = {{kWindowWidth, kWindowHeight}, {250, 110}};
    for (const Case& c : cases) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << size[0] << "x" << size[1]);
            Picture p = drawFrame(size[0], size[1], redTriangle(c.tri));
            EXPECT_TRUE(matchesModel(p, redTriangle(c.tri), {0, 0, 0}));
        }
    }

    // The corner and both edges of the first case, read directly.
    Picture p = drawFrame(kWindowWidth, kWindowHeight, redTriangle(cases[0].tri));
    EXPECT_EQ(p.at(10, 20), (Rgb{100, 0, 0}));
    EXPECT_EQ(p.at(9, 20), (Rgb{0, 0, 0}));
    EXPECT_EQ(p.at(10, 19), (Rgb{0, 0, 0}));
    EXPECT_EQ(p.at(10, 58), (Rgb{100, 0, 0}));
    EXPECT_EQ(p.at(10, 60), (Rgb{0, 0, 0}));
}

TEST_F(GlPixels, EachTriangleBlendsOverWhatLiesBeneathInDrawingOrder) {
    // Layer i is the same right triangle moved 40 pixels right per layer; the probe (110, 30)
    // lies inside every layer.
    auto layers = [](std::vector<int> greens) {
        std::vector<Layer> out;
        for (std::size_t i = 0; i < greens.size(); ++i) {
            float dx = 40.0f * i;
            out.push_back({{20 + dx, 20, 220 + dx, 20, 20 + dx, 200}, greens[i]});
        }
        return out;
    };
    struct Case {
        std::vector<int> greens;
        Rgb probe;  // c * a + d * (1 - a) per layer, a = 100/255, from black
    };
    const Case cases[] = {
        {{0}, {100, 0, 0}},
        {{255}, {100, 100, 0}},
        {{0, 0}, {161, 0, 0}},  // not 200: the second moves 100/255 of the rest of the way
        {{0, 255}, {161, 100, 0}},
        {{255, 0}, {161, 61, 0}},
        {{0, 128, 255}, {198, 130, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.greens));
        std::vector<Layer> scene = layers(c.greens);
        ASSERT_EQ(modelAt(scene, {0, 0, 0}, 110, 30), c.probe) << "the model's own arithmetic";
        Picture p = drawFrame(kWindowWidth, kWindowHeight, scene);
        EXPECT_TRUE(near(p.at(110, 30), c.probe)) << p.at(110, 30);
        EXPECT_TRUE(matchesModel(p, scene, {0, 0, 0}));
    }
}

TEST_F(GlPixels, TriangleWithoutAreaColoursNoPixel) {
    const Tri cases[] = {
        {10, 10, 100, 50, 190, 90},                    // collinear, slanting
        {10.5f, 20.5f, 100.5f, 20.5f, 200.5f, 20.5f},  // collinear through pixel centres
        {30.5f, 40.5f, 30.5f, 140.5f, 30.5f, 90.5f},   // collinear, vertical, middle last
        {120, 45, 300, 200, 120, 45},                  // the pointer on a free vertex
        {77, 66, 77, 66, 77, 66},                      // all three at one point
    };
    for (const Tri& t : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << t.x1 << ", " << t.y1 << ") (" << t.x2 << ", "
                                          << t.y2 << ") (" << t.x3 << ", " << t.y3 << ")");
        Picture p = drawFrame(kWindowWidth, kWindowHeight, redTriangle(t));
        EXPECT_TRUE(matchesModel(p, {}, {0, 0, 0}));
    }
}

TEST_F(GlPixels, EachFrameStartsFromTheBackgroundColour) {
    const std::vector<Layer> wholeFrame = redTriangle({-10, -10, 1000, -10, -10, 1000});
    Picture first = drawFrame(kWindowWidth, kWindowHeight, wholeFrame);
    ASSERT_EQ(first.at(kWindowWidth - 1, kWindowHeight - 1), (Rgb{100, 0, 0}));

    // Nothing of the first frame remains; the clear takes the colour recorded since.
    ofBackground(30, 60, 90, 255);
    EXPECT_TRUE(matchesModel(drawFrame(kWindowWidth, kWindowHeight, {}), {}, {30, 60, 90}));

    const std::vector<Layer> small = {{{40, 40, 200, 60, 90, 180}, 200}};
    EXPECT_TRUE(matchesModel(drawFrame(kWindowWidth, kWindowHeight, small), small, {30, 60, 90}));
}

TEST_F(GlPixels, SmoothingChangesNoPixelOfAFilledTriangle) {
    // A fan from one pointer position, as the sketch draws, with edges of many slopes.
    std::vector<Layer> fan;
    const float pointer[2] = {171, 97};
    const float freeVertices[][4] = {{12.3f, 8.9f, 301.7f, 41.2f},
                                     {288.1f, 230.4f, 35.6f, 190.2f},
                                     {5.5f, 120.25f, 150.75f, 233.1f},
                                     {250.2f, 3.3f, 318.9f, 199.9f}};
    int green = 0;
    for (const auto& v : freeVertices) {
        fan.push_back({{v[0], v[1], v[2], v[3], pointer[0], pointer[1]}, green});
        green += 85;
    }

    Picture plain = drawFrame(kWindowWidth, kWindowHeight, fan);
    ofEnableSmoothing();
    Picture smoothed = drawFrame(kWindowWidth, kWindowHeight, fan);

    int differ = 0;
    for (std::size_t i = 0; i < plain.pixels.size(); ++i)
        differ += !(plain.pixels[i] == smoothed.pixels[i]);
    EXPECT_EQ(differ, 0) << "pixels changed by smoothing";
    // llvmpipe ignores polygon smoothing, so only GL's state can show that it stayed off.
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
    // No blended edge shades either: every pixel is what whole coverage gives.
    EXPECT_TRUE(matchesModel(smoothed, fan, {0, 0, 0}));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GlWindow);
    return RUN_ALL_TESTS();
}
