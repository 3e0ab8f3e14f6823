/*
 * Messages are filtered against the level held in the kit's global state, then written as module
 * name, level name and formatted text.
 */
#include "ofLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ofKitState.h"

namespace {
constexpr const char* kModule = "OF";

bool shows(ofLogLevel level) {
    ofLogLevel threshold = ofKit().log.level;
    // Silent is the highest value, so a plain comparison would let a silent message through at any
    // threshold. At the warning threshold, error passes (3 >= 2) and notice does not.
    return threshold != OF_LOG_SILENT && level != OF_LOG_SILENT && level >= threshold;
}
}  // namespace

void ofSetLogLevel(ofLogLevel level) { ofKit().log.level = level; }
ofLogLevel ofGetLogLevel() { return ofKit().log.level; }

const char* ofGetLogLevelName(ofLogLevel level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "verbose";
        case OF_LOG_NOTICE: return "notice";
        case OF_LOG_WARNING: return "warning";
        case OF_LOG_ERROR: return "error";
        case OF_LOG_FATAL_ERROR: return "fatal error";
        case OF_LOG_SILENT: return "silent";
    }
    return "unknown";
}

void ofLog(ofLogLevel level, const char* format, ...) {
    if (!shows(level)) return;
    FILE* out = level > OF_LOG_WARNING ? stderr : stdout;
    std::fprintf(out, "%s: %s: ", kModule, ofGetLogLevelName(level));
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    // Messages may bring their own line end; every message ends one line.
    std::size_t n = std::strlen(format);
    // The length test comes first because an empty format has no last character to read.
    if (n == 0 || format[n - 1] != '\n') std::fputc('\n', out);
}
