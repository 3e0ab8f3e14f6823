/*
 * The public functions draw one value from rand and leave the arithmetic to the scaling functions,
 * which give the same result for the same r.
 */
#include "ofMath.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

#include "ofAppRunner.h"

namespace {
// Exact: a power of two, whatever RAND_MAX is.
constexpr float kScaleF = 0x1p-31f;
constexpr double kScale = 0x1p-31;
}  // namespace

// Single precision rounds r = 2147483647 up to 2^31, so max itself can be returned.
float ofRandomScale(float max, int r) { return max * static_cast<float>(r) * kScaleF; }

float ofRandomScaleRange(float low, float high, int r) {
    float product = (high - low) * static_cast<float>(r);
    return static_cast<float>(low + static_cast<double>(product) * kScale);
}

// r = 0 gives -1 and r = 2^30 gives 0.
float ofRandomfScale(int r) { return static_cast<float>(static_cast<double>(r) * kScale * 2.0 - 1.0); }

float ofRandom(float max) { return ofRandomScale(max, std::rand()); }

float ofRandom(float x, float y) {
    if (x == y) return x;
    // Ordering the bounds lets callers pass them either way round.
    float low = x < y ? x : y;
    float high = x < y ? y : x;
    return ofRandomScaleRange(low, high, std::rand());
}

float ofRandomf() { return ofRandomfScale(std::rand()); }

float ofRandomWidth() { return ofRandom(0.f, static_cast<float>(ofGetWidth())); }
float ofRandomHeight() { return ofRandom(0.f, static_cast<float>(ofGetHeight())); }

void ofSeedRandom() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::srand(static_cast<unsigned>(tv.tv_sec ^ tv.tv_usec ^ getpid()));
}
