#pragma once
// Random numbers from the C library's generator, scaled by 2^-31 in the exact single- and
// double-precision steps below. The pure scaling functions take the generator's value r.

// 0 to max: r in single precision, times max in single precision, times 2^-31.
float ofRandomScale(float max, int r);
// low to high: (high - low) times r in single precision, then the rest in double precision.
float ofRandomScaleRange(float low, float high, int r);
// -1 to 1, all in double precision, rounded to single at the end.
float ofRandomfScale(int r);

float ofRandom(float max);
// Equal bounds give that bound and take no value from the generator.
float ofRandom(float x, float y);
float ofRandomf();
float ofRandomWidth();
float ofRandomHeight();

// Seeds the generator from the time of day and the process id.
void ofSeedRandom();
