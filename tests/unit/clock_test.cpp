/*
 * Checks the kit's small arithmetic and text helpers by calling them with plain values, with no
 * window or kit state. Exact float equality is intended throughout, because the helpers promise
 * particular single-precision steps rather than approximate results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ofMain.h"

namespace {
// The float widens to double without loss, so the six decimals expose its rounding error, such as
// the final 2 in 54.400002.
std::string printed(float figure) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", figure);
    return buf;
}

TEST(FrameRateSmoothing, FollowsSinglePrecisionSteps) {
    // 60 × 0.9f is 54 after rounding; 4 × 0.1f is a hair above 0.4; their sum rounds up.
    EXPECT_EQ(printed(ofSmoothFrameRate(60.0f, 0.25f)), "54.400002");
    // An interval of 0.001 counts as a rate of 1000, so 60 moves to about 54 + 100 = 154.
    EXPECT_EQ(ofSmoothFrameRate(60.0f, 0.001f), 60.0f * 0.9f + (1.0f / 0.001f) * 0.1f);
}

TEST(FrameRateSmoothing, IntervalsOfTenMicrosecondsOrLessLeaveTheFigure) {
    // 0.00001f widens to a double just below 0.00001, so it does not count either.
    for (float interval : {0.0f, -0.5f, 0.00001f, -0.0f}) {
        SCOPED_TRACE(interval);
        EXPECT_EQ(ofSmoothFrameRate(42.5f, interval), 42.5f);
    }
    EXPECT_NE(ofSmoothFrameRate(42.5f, 0.0000101f), 42.5f);
}

TEST(Clock, WholeMillisecondsAsSinglePrecisionSeconds) {
    EXPECT_EQ(ofMillisFromTimeOfDay(1, 999999), 1999);  // the fraction is dropped, not rounded
    // The result needs more than 32 bits.
    EXPECT_EQ(ofMillisFromTimeOfDay(1700000000, 1000), 1700000000001LL);
    EXPECT_EQ(ofSecondsFromMillis(250), 0.25f);
    EXPECT_EQ(ofSecondsFromMillis(1), 1.0f / 1000.0f);
    EXPECT_EQ(ofSecondsFromMillis(0), 0.0f);
}

TEST(KeyCoding, CharactersStayUnsignedAndSpecialKeysNeverMeetThem) {
    for (int c : {0, 27, 127, 128, 255}) {
        EXPECT_EQ(ofKeyFromChar(static_cast<unsigned char>(c)), c);
    }
    // Special keys fill 256 to 511, clear of the characters' 0 to 255.
    for (int special = 0; special < 256; ++special) {
        int key = ofKeyFromSpecial(special);
        EXPECT_GE(key, 256);
        EXPECT_LE(key, 511);
    }
}

TEST(FolderOfPath, KeepsEverythingBeforeTheLastSlash) {
    // A file directly under the root keeps the slash as its folder, and a bare name gives the
    // current folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/triangle-sketch", "/a/b"},
        {"/triangle-sketch", "/"},
        {"/a b/ü/x", "/a b/ü"},
        {"name", "."},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(ofFolderOfPath(path), folder) << path;
}
}  // namespace
