#pragma once
// The kit's clock, its frame-rate smoothing, and process set-up utilities.

#include <string>

// Whole milliseconds of a time of day; the microseconds' fraction of a millisecond is dropped.
long long ofMillisFromTimeOfDay(long long seconds, long long microseconds);
// Milliseconds as the kit's seconds: in single precision, one-millisecond resolution.
float ofSecondsFromMillis(long long millis);
// The figure after one idle call's interval: 0.9 of itself plus 0.1 of the interval's rate, in
// single precision; an interval of 10 microseconds or less leaves it as it is.
float ofSmoothFrameRate(float figure, float interval);

void ofResetElapsedTimeCounter();
long long ofGetElapsedTimeMillis();
float ofGetElapsedTimef();

// The folder part of an absolute path ("/a/b/exe" gives "/a/b", "/exe" gives "/").
std::string ofFolderOfPath(const std::string& path);
// Makes the executable's folder the working directory.
void ofSetWorkingDirectoryToDefault();

// Gives closed standard streams /dev/null, so that no later file or connection takes their
// numbers, and keeps a vanished reader of standard output from ending the process.
void ofProtectStandardStreams();
