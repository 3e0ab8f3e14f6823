/*
 * Checks how the application object is freed, how log levels route and filter messages, and that
 * start-up survives a failed extension load. The global allocation operators are replaced for the
 * whole binary, so counts are compared as differences around a single delete. The logging tests
 * share a fixture that resets the kit state and captures both output streams.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "RecordingRenderer.h"
#include "ofKitState.h"
#include "testApp.h"

// Every allocation of this test binary is counted, to see that deleting through any base frees
// the object's own storage exactly once.
namespace {
int deletes = 0;
// Kept as an integer because a pointer value may not be used once its storage is freed.
std::uintptr_t lastFreed = 0;

void countedFree(void* p) {
    ++deletes;
    lastFreed = reinterpret_cast<std::uintptr_t>(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { countedFree(p); }
// The compiler may pick the sized form for a delete, so both forms must count.
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }

namespace {
// The base pointer may point inside the object, so freeing the right address depends on a virtual
// destructor in Base. The count of exactly one also shows that the destructor releases no other
// heap storage.
template <class Base>
void deleteThrough() {
    testApp* app = new testApp;  // never set up: the records are never read
    auto address = reinterpret_cast<std::uintptr_t>(app);
    Base* base = app;
    int before = deletes;
    delete base;
    EXPECT_EQ(deletes, before + 1);
    EXPECT_EQ(lastFreed, address);
}

TEST(ApplicationObject, DeletingThroughAnyBaseFreesItOnce) {
    deleteThrough<testApp>();
    deleteThrough<ofBaseApp>();
    deleteThrough<ofBaseSoundInput>();
    deleteThrough<ofBaseSoundOutput>();
}

class Logger : public ::testing::Test {
protected:
    void SetUp() override { ofResetKitState(); }
    void TearDown() override { ofResetKitState(); }

    // Sends one message at each level. The error text brings its own newline, and the expected
    // output shows that no second one is added.
    void logAll() {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        ofLog(OF_LOG_VERBOSE, "v");
        ofLog(OF_LOG_NOTICE, "n");
        ofLog(OF_LOG_WARNING, "w %d", 1);
        ofLog(OF_LOG_ERROR, "Error: %s\n", "e");
        ofLog(OF_LOG_FATAL_ERROR, "f");
        // Buffered text must reach the stream before the capture ends, or it would be missing from
        // out.
        std::fflush(stdout);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
    }
    std::string out, err;
};

TEST_F(Logger, DefaultShowsWarningsOnStdoutAndErrorsOnStderr) {
    logAll();
    EXPECT_EQ(out, "OF: warning: w 1\n");
    EXPECT_EQ(err, "OF: error: Error: e\nOF: fatal error: f\n");
}

// The set level is the lowest one shown, and the silent level hides even fatal errors.
TEST_F(Logger, LevelsFilter) {
    ofSetLogLevel(OF_LOG_VERBOSE);
    logAll();
    EXPECT_EQ(out, "OF: verbose: v\nOF: notice: n\nOF: warning: w 1\n");
    ofSetLogLevel(OF_LOG_FATAL_ERROR);
    logAll();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "OF: fatal error: f\n");
    ofSetLogLevel(OF_LOG_SILENT);
    logAll();
    EXPECT_EQ(out + err, "");
}

// A window that creates nothing, so start-up runs without GLUT or a GL context.
class NoWindow : public ofAppBaseWindow {
public:
    void setupOpenGL(int, int, int) override {}
    void initializeWindow() override {}
    void runAppViaInfiniteLoop(ofBaseApp*) override {}
};

TEST_F(Logger, AFailedExtensionLoadIsLoggedAndStartUpGoesOn) {
    NoWindow window;
    ::testing::internal::CaptureStderr();
    ofSetupOpenGL(&window, 64, 64, OF_WINDOW);
    std::string err = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a prefix, leaving the rest of the message open.
    EXPECT_EQ(err.rfind("OF: error: Error: ", 0), 0u) << err;
    EXPECT_NE(ofGetCurrentRenderer(), nullptr);
}
}  // namespace
