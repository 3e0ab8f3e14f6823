/*
 * Starts an Xvfb child, learns its display number through a pipe, and ends it again. start()
 * forks, gives the server the write end and polls the read end until a full line arrives, the
 * server ends or the time runs out. pid_ is positive just while a child is held; with one held a
 * second start() does nothing, and without one stop() does nothing.
 */
#include "private_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace {
// The execlp arguments repeat this number as text, so the two must change together.
constexpr int kReadyFd = 3;  // where the server writes its display number
constexpr int kStartTimeoutMs = 20000;

// Waits up to `ms` for the child to end; true if it was reaped.
bool reapWithin(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += 10) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as ended too.
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        usleep(10000);
    }
    return false;
}
}  // namespace

std::string PrivateXvfb::start(const char* screen) {
    if (pid_ > 0) return {};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no signal, so the child checks that
        // its parent is still the process that forked it.
        if (getppid() != parent) _exit(127);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // dup2 clears close-on-exec on the copy only.
        if (dup2(fds[1], kReadyFd) < 0) _exit(127);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // If the parent kept this end open, read would not report end of file after the server's
    // death.
    close(fds[1]);
    pid_ = pid;

    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    bool ended = false;
    while (!ended && number.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ended = true;
        else
            number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);

    std::size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        stop();
        return ended ? "Xvfb ended before it reported a display (is it installed?)"
                     : "Xvfb did not report a display within 20 s";
    }
    display_ = ":" + number.substr(0, end);
    return {};
}

void PrivateXvfb::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!reapWithin(pid_, 3000)) {
        // SIGKILL can't be caught or ignored, so the wait that follows may block without a limit
        // of its own.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    display_.clear();
}
