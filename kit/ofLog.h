#pragma once
// The kit's logger: a message shows when its level is at or above the current one; warnings
// and below go to standard output, errors to standard error.

enum ofLogLevel {
    OF_LOG_VERBOSE,
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
    OF_LOG_FATAL_ERROR,
    OF_LOG_SILENT,
};

void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
const char* ofGetLogLevelName(ofLogLevel level);

void ofLog(ofLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
