#pragma once
// A private Xvfb for this test process: its own display number (-displayfd), no TCP listener.
// The server gets SIGKILL if the test process dies, and is stopped and reaped by stop() or the
// destructor otherwise.

#include <sys/types.h>

#include <string>

class PrivateXvfb {
public:
    PrivateXvfb() = default;
    ~PrivateXvfb() { stop(); }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    // Starts the server and waits until it accepts connections. Returns an empty string on
    // success, else what went wrong.
    std::string start(const char* screen = "640x480x24");
    void stop();

    const std::string& display() const { return display_; }  // ":N" once started

private:
    pid_t pid_ = -1;
    std::string display_;
};
