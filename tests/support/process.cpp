/*
 * Runs child processes for the tests, collects their output and records how they end. The
 * constructor forks and execs with the chosen streams, then enters the object in a registry. The
 * waiting functions drain the pipes of every registered process, not just the one waited for, so a
 * child isn't stuck on a full pipe while the test waits for another. Output gathers in each
 * stream's buffer, from which the line functions read. The registry has no lock, so these calls
 * belong on one thread.
 */
#include "xharness.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace xh {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<Process*>& registry() {
    static std::vector<Process*> live;
    return live;
}

// drain() reads until the pipe is empty, and on a blocking descriptor that last read would hang.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One child can write far more than the default 64 KiB between two drains.
void enlargePipe(int fd) { fcntl(fd, F_SETPIPE_SZ, 1 << 20); }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Has no destructor: whoever takes the two descriptors must close them.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        read = fds[0];
        write = fds[1];
    }
};

// The descriptor the child gets for one output stream, opened before fork.
// `parentEnd` is the read end we keep for StdoutMode::Pipe.
int openOutput(StdoutMode mode, int& parentEnd) {
    // The result is the child's end, which the caller closes after fork; -1 makes the child run
    // with that stream closed.
    switch (mode) {
    case StdoutMode::Pipe: {
        Pipe p;
        enlargePipe(p.read);
        setNonBlocking(p.read);
        parentEnd = p.read;
        return p.write;
    }
    case StdoutMode::BrokenPipe: {
        Pipe p;
        ::close(p.read);  // no reader anywhere once the child runs
        return p.write;
    }
    case StdoutMode::DevFull:
        return open("/dev/full", O_WRONLY | O_CLOEXEC);
    case StdoutMode::DevNull:
        return open("/dev/null", O_WRONLY | O_CLOEXEC);
    case StdoutMode::Closed:
        return -1;
    }
    return -1;
}

std::string signalName(int sig) {
    const char* s = strsignal(sig);
    return s ? s : "?";
}

}  // namespace

std::string ExitStatus::describe() const {
    if (exited) return "exit " + std::to_string(code);
    return "signal " + std::to_string(signal) + " (" + signalName(signal) + ")";
}

// Runs at least one round, so a zero time still collects what is waiting. Output wakes the poll
// early, but the loop goes on until the time is up.
void Process::pumpAllFor(Ms t) {
    auto end = Clock::now() + t;
    do {
        std::vector<pollfd> fds;
        for (Process* p : registry())
            for (Stream* s : {&p->out_, &p->err_})
                if (s->fd >= 0) fds.push_back({s->fd, POLLIN, 0});
        auto left = std::chrono::duration_cast<Ms>(end - Clock::now());
        if (left.count() < 0) left = Ms{0};
        if (fds.empty()) {
            std::this_thread::sleep_for(left);
            return;
        }
        if (poll(fds.data(), nfds_t(fds.size()), int(left.count())) > 0) pumpAll();
    } while (Clock::now() < end);
}

void pause(Ms d) { Process::pumpAllFor(d); }

// The condition is tested after a pump and before the deadline, so a zero timeout still gives it
// one try, and output that came in during the last interval counts.
bool waitUntil(const std::function<bool()>& done, Ms timeout, Ms interval) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Process::pumpAll();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        Process::pumpAllFor(interval);
    }
}

Process::Process(ProcessOptions o) {
    if (o.argv.empty()) throw std::invalid_argument("Process: empty argv");
    name_ = o.argv[0];

    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls.
    std::vector<char*> argv;
    for (auto& a : o.argv) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    // The inherited DISPLAY is dropped even when no display is given, so the child can't reach the
    // developer's own screen by accident.
    auto overridden = [&](const std::string& entry) {
        std::string key = entry.substr(0, entry.find('='));
        if (key == "DISPLAY") return true;
        for (auto& kv : o.env)
            if (kv.first == key) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) envStrings.emplace_back(*e);
    if (!o.display.empty()) envStrings.push_back("DISPLAY=" + o.display);
    for (auto& kv : o.env) envStrings.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    // Pointers are taken only now that envStrings is complete; a later push_back could move the
    // strings and leave them dangling.
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    int childIn = -1;
    if (o.stdinMode == StdinMode::DevNull) {
        childIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
    } else if (o.stdinMode == StdinMode::Pipe) {
        Pipe p;
        childIn = p.read;
        stdin_ = p.write;
    }
    int childOut = openOutput(o.stdoutMode, out_.fd);
    int childErr = openOutput(o.stderrMode, err_.fd);
    Pipe execError;  // closed by a successful exec; carries errno otherwise

    const char* path = argv[0];
    const bool searchPath = std::strchr(path, '/') == nullptr;
    const char* cwd = o.cwd.empty() ? nullptr : o.cwd.c_str();
    const pid_t parent = getpid();
    std::vector<int> keep = o.keepFds;

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Covers a parent that died between fork and prctl, for which no death signal would come.
        if (getppid() != parent) _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        // Ignored signals and the signal mask survive exec, so both are reset to give the child a
        // default start. The calls for SIGKILL and SIGSTOP fail, which does no harm.
        for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);

        // dup2 onto 0..2 clears close-on-exec; a missing stream is closed.
        auto place = [](int fd, int target) {
            if (fd >= 0) {
                if (fd == target) fcntl(fd, F_SETFD, 0);
                else dup2(fd, target);
            } else {
                ::close(target);
            }
        };
        place(childIn, 0);
        place(childOut, 1);
        place(childErr, 2);
        // Descriptors the test process holds (X connections, gtest's) stay behind.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        // Must follow close_range, which has just marked these descriptors for closing too.
        for (int fd : keep) fcntl(fd, F_SETFD, 0);
        // The directory changes before exec, so a relative program path with a slash counts from
        // there: "./probe" with cwd "/tmp" runs /tmp/probe.
        if (cwd && chdir(cwd) != 0) {
            int e = errno;
            (void)!write(execError.write, &e, sizeof e);
            _exit(127);
        }
        if (searchPath) execvpe(path, argv.data(), envp.data());
        else execve(path, argv.data(), envp.data());
        int e = errno;
        (void)!write(execError.write, &e, sizeof e);
        _exit(127);
    }

    closeFd(childIn);
    closeFd(childOut);
    closeFd(childErr);
    // The read below ends when no write end is left open, so the parent's copy has to go first.
    closeFd(execError.write);
    int childErrno = 0;
    ssize_t n;
    do {
        n = read(execError.read, &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    closeFd(execError.read);
    // Bytes arrive only if chdir or exec failed. A constructor that throws gets no destructor
    // call, so the child is reaped and the descriptors are closed here.
    if (n > 0) {
        reap(0);
        closeFd(out_.fd);
        closeFd(err_.fd);
        closeFd(stdin_);
        std::string why = std::strerror(childErrno);
        throw std::runtime_error("cannot start " + name_ + ": " + why);
    }
    // Registered last, so a failed start leaves no dangling pointer behind.
    registry().push_back(this);
}

Process::~Process() {
    if (!status_) kill(SIGKILL);
    closeFd(out_.fd);
    closeFd(err_.fd);
    closeFd(stdin_);
    auto& live = registry();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Returns true while the stream is still open and false once it has been closed. Only stdout
// newlines are counted, for waitForLines().
bool Process::drain(Stream& s) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(s.fd, buf, sizeof buf);
        if (n > 0) {
            if (&s == &out_) lineCount_ += std::count(buf, buf + n, '\n');
            s.data.append(buf, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        closeFd(s.fd);  // end of file or a broken descriptor
        return false;
    }
}

void Process::pump(Ms timeout) {
    pollfd fds[2];
    int count = 0;
    for (Stream* s : {&out_, &err_})
        if (s->fd >= 0) fds[count++] = {s->fd, POLLIN, 0};
    if (count == 0) {
        if (timeout.count() > 0) std::this_thread::sleep_for(timeout);
        return;
    }
    if (poll(fds, nfds_t(count), int(timeout.count())) <= 0) return;
    if (out_.fd >= 0) drain(out_);
    if (err_.fd >= 0) drain(err_);
}

void Process::pumpAll() {
    for (Process* p : registry()) p->pump();
}

// Takes the next whole line and moves readPos_ past it. From "a\nb" it returns "a" and leaves "b"
// until its newline comes; if the stream ends first, the result is empty. A blank line gives an
// empty string instead.
std::optional<std::string> Process::readLine(Ms timeout) {
    std::optional<std::string> line;
    waitUntil(
        [&] {
            auto nl = out_.data.find('\n', readPos_);
            if (nl != std::string::npos) {
                line = out_.data.substr(readPos_, nl - readPos_);
                readPos_ = nl + 1;
                return true;
            }
            return out_.fd < 0;  // no more is coming
        },
        timeout, Ms{2});
    return line;
}

// n counts from the start of the process, whatever readLine() has taken. The second test tells
// enough lines from a stream that ended early.
bool Process::waitForLines(std::size_t n, Ms timeout) {
    return waitUntil([&] { return lineCount_ >= n || out_.fd < 0; }, timeout, Ms{2}) &&
           lineCount_ >= n;
}

std::vector<std::string> Process::lines() const {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (;;) {
        auto nl = out_.data.find('\n', start);
        if (nl == std::string::npos) break;
        result.push_back(out_.data.substr(start, nl - start));
        start = nl + 1;
    }
    return result;
}

bool Process::writeStdin(const std::string& text) {
    if (stdin_ < 0) return false;
    std::size_t done = 0;
    // A pipe may accept only part of the text, so each round continues at the offset reached.
    while (done < text.size()) {
        ssize_t n = write(stdin_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

void Process::closeStdin() { closeFd(stdin_); }

// With the read end gone, the child's later writes to this pipe fail; text already collected stays
// readable.
void Process::closeStdout() { closeFd(out_.fd); }

void Process::reap(int flags) {
    if (status_ || pid_ <= 0) return;
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &st, flags);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG the result is 0 while the child runs, and status_ stays unset.
    if (r != pid_) return;
    ExitStatus s;
    s.exited = WIFEXITED(st);
    s.code = s.exited ? WEXITSTATUS(st) : 0;
    s.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    status_ = s;
}

bool Process::running() {
    reap(WNOHANG);
    return !status_;
}

std::optional<ExitStatus> Process::waitExit(Ms timeout) {
    waitUntil([&] { return !running(); }, timeout, Ms{2});
    if (status_) {
        // What it wrote just before it ended is still in the pipes.
        waitUntil([&] { return out_.fd < 0 && err_.fd < 0; }, Ms{1000}, Ms{2});
    }
    return status_;
}

void Process::kill(int sig) {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (status_ || pid_ <= 0) return;
    ::kill(pid_, sig);
    if (sig == SIGKILL) {
        // SIGKILL can't be caught, so this blocking wait needs no timeout, and status_ is set on
        // return.
        reap(0);
        pump();
    }
}

std::optional<long> Process::residentKiB() const {
    if (status_) return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        // Skips the rest of the line, so that the next word read is again a key.
        std::getline(in, key);
    }
    return std::nullopt;
}

std::string Process::cwd() const {
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid_) + "/cwd";
    ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    // readlink adds no terminating zero, so the length comes from its result.
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

std::string Process::describe(std::size_t tail) const {
    std::ostringstream s;
    s << name_ << " (pid " << pid_ << "): "
      << (status_ ? status_->describe() : std::string("running")) << "\n";
    auto all = lines();
    s << "stdout, " << all.size() << " lines";
    if (!all.empty()) s << ", the last ones:";
    s << "\n";
    // With 50 lines and a tail of 20, printing starts at index 30; with fewer lines than the tail,
    // at 0.
    for (std::size_t i = all.size() > tail ? all.size() - tail : 0; i < all.size(); ++i)
        s << "  |" << all[i] << "|\n";
    auto partial = out_.data.rfind('\n');
    std::string rest = out_.data.substr(partial == std::string::npos ? 0 : partial + 1);
    if (!rest.empty()) s << "  unterminated: |" << rest << "|\n";
    std::string err = err_.data;
    if (err.size() > 4000) err = "..." + err.substr(err.size() - 4000);
    s << "stderr: " << (err.empty() ? "(empty)" : "\n" + err) << "\n";
    return s.str();
}

}  // namespace xh
