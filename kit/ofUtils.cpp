/*
 * Times are wall-clock milliseconds measured from a start stored in the kit's state, so
 * ofResetElapsedTimeCounter must run before elapsed times mean anything. The process helpers work
 * on the executable's path and the three standard descriptors, and carry on when a system call
 * fails.
 */
#include "ofUtils.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "ofKitState.h"
#include "ofLog.h"

namespace {
long long timeOfDayMillis() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return ofMillisFromTimeOfDay(tv.tv_sec, tv.tv_usec);
}

constexpr std::size_t kPathBuffer = 1024;

// The length of the executable's path, however long; only needed to report a path too long.
std::size_t executablePathLength() {
    std::vector<char> buf(kPathBuffer * 2);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return 0;
        // readlink cuts a long path without an error, so only a result shorter than the buffer is
        // known to be whole; otherwise the buffer doubles and the read is repeated.
        if (static_cast<std::size_t>(n) < buf.size()) return static_cast<std::size_t>(n);
        buf.resize(buf.size() * 2);
    }
}
}  // namespace

long long ofMillisFromTimeOfDay(long long seconds, long long microseconds) {
    return seconds * 1000 + microseconds / 1000;
}

float ofSecondsFromMillis(long long millis) { return static_cast<float>(millis) / 1000.0f; }

float ofSmoothFrameRate(float figure, float interval) {
    // Also keeps a zero or negative interval out of the division. A figure of 60 and an interval
    // of 0.02 s give 54 + 5 = 59.
    if (static_cast<double>(interval) > 0.00001) {
        float rate = 1.0f / interval;
        figure = figure * 0.9f + rate * 0.1f;
    }
    return figure;
}

void ofResetElapsedTimeCounter() { ofKit().clock.startMillis = timeOfDayMillis(); }
// Setting the system clock shifts this value, even backwards.
long long ofGetElapsedTimeMillis() { return timeOfDayMillis() - ofKit().clock.startMillis; }
float ofGetElapsedTimef() { return ofSecondsFromMillis(ofGetElapsedTimeMillis()); }

std::string ofFolderOfPath(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void ofSetWorkingDirectoryToDefault() {
    char path[kPathBuffer];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path));
    if (n < 0) return;
    // The path and its terminating zero must fit.
    if (static_cast<std::size_t>(n) >= sizeof(path)) {
        ofLog(OF_LOG_FATAL_ERROR, "buffer too small; need size %u\n",
              static_cast<unsigned>(executablePathLength() + 1));
        return;
    }
    // readlink writes no terminating zero; the length check above leaves room for it.
    path[n] = '\0';
    if (chdir(ofFolderOfPath(path).c_str()) != 0) {
        // The sketch reads no files, so a working directory left as it was changes nothing.
    }
}

void ofProtectStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open returns the lowest free number, so with the lower ones already filled it normally
        // lands on fd itself and needs no dup2.
        int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}
