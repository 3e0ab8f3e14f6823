/*
 * Checks the scaling of raw generator values to floats, first with fixed inputs and then through
 * the public draw functions. The fixed cases sit where single-precision rounding changes the
 * result. The draw tests seed the C library generator twice with the same number: the first pass
 * records the raw values, the second lets the kit consume them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ofMain.h"
#include "ofKitState.h"

namespace {
constexpr int kTop = 2147483647;  // 2^31 - 1

struct ScaleCase {
    int r;
    float random255;   // ofRandom(255)
    float width1024;   // ofRandomWidth() in a 1024-wide window
    float randomf;     // ofRandomf()
};

// Expected values worked out by hand from the exact single/double-precision steps.
const ScaleCase kCases[] = {
    {0, 0.0f, 0.0f, -1.0f},
    {32, 0x1.fep-19f, 0x1p-16f, -1.0f},
    {33, 0x1.06f8p-18f, 0x1.08p-16f, -0x1.fffffep-1f},
    {1 << 30, 127.5f, 512.0f, 0.0f},
    {kTop - 64, 0x1.fdfffep+7f, 0x1.fffffep+9f, 0x1.fffffep-1f},  // rounds down to 2^31 - 128
    {kTop - 63, 255.0f, 1024.0f, 0x1.fffffep-1f},                 // ties to even: 2^31
    {kTop - 32, 255.0f, 1024.0f, 0x1.fffffep-1f},
    {kTop - 31, 255.0f, 1024.0f, 1.0f},
    {kTop, 255.0f, 1024.0f, 1.0f},
};

// Near the bottom, ofRandomfScale amounts to 2r / 2^31 - 1, rounded to single precision at the
// end. For r = 32 that is a tie and stays at -1, while r = 33 is the first value to move off it.
TEST(RandomScaling, MatchesTheExactArithmeticAtTheBoundaries) {
    for (const ScaleCase& c : kCases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(ofRandomScale(255.0f, c.r), c.random255);
        EXPECT_EQ(ofRandomScaleRange(0.0f, 1024.0f, c.r), c.width1024);
        EXPECT_EQ(ofRandomfScale(c.r), c.randomf);
    }
}

// A draw of kTop - 64 scales to just under 255 and is cut to 254. Full 255 therefore needs one of
// the top 64 raw values.
TEST(RandomScaling, GreenIsTruncatedNeverRounded) {
    EXPECT_EQ(static_cast<int>(ofRandomScale(255.0f, kTop - 64)), 254);
    EXPECT_EQ(static_cast<int>(ofRandomScale(255.0f, kTop - 63)), 255);
}

TEST(RandomScaling, ExactZeroOfRandomfSitsBetweenItsNearestNeighbours) {
    EXPECT_EQ(ofRandomfScale((1 << 30) + 1), 0x1p-30f);
    EXPECT_EQ(ofRandomfScale((1 << 30) - 1), -0x1p-30f);
}

class RandomDraws : public ::testing::Test {
protected:
    void SetUp() override { ofResetKitState(); }
    void TearDown() override { ofResetKitState(); }
};

TEST_F(RandomDraws, EachCallTakesOneValueFromTheCLibraryGenerator) {
    ofKit().size.width = 1024;
    ofKit().size.height = 768;
    std::srand(7);
    // Declarators are evaluated from left to right, so r1 to r4 hold the sequence in order.
    int r1 = std::rand(), r2 = std::rand(), r3 = std::rand(), r4 = std::rand();

    std::srand(7);
    // The order of these four calls must match r1 to r4, as each takes the next value.
    EXPECT_EQ(ofRandomWidth(), ofRandomScaleRange(0, 1024, r1));
    EXPECT_EQ(ofRandomHeight(), ofRandomScaleRange(0, 768, r2));
    EXPECT_EQ(ofRandomf(), ofRandomfScale(r3));
    EXPECT_EQ(ofRandom(255), ofRandomScale(255, r4));
}

TEST_F(RandomDraws, AZeroSizedWindowGivesZeroAndTakesNoValue) {
    ofKit().size.width = 0;
    ofKit().size.height = 0;
    std::srand(11);
    int first = std::rand();

    std::srand(11);
    EXPECT_EQ(ofRandomWidth(), 0.0f);
    EXPECT_EQ(ofRandomHeight(), 0.0f);
    // Had either call above used up a value, this would be the second or third of the sequence.
    EXPECT_EQ(std::rand(), first);
}
}  // namespace
