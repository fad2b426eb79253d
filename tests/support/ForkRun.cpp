#include "support/ForkRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <poll.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A child stops itself with SIGALRM at a job's limit; the parent kills it a little later in
// case the alarm cannot end it.
constexpr unsigned kParentGraceMs = 2000;

// A child writes "\x1E<index>\n" to standard output before each job, so the parent knows which
// job is running and where its output starts.
std::string Marker(size_t index) { return "\x1E" + std::to_string(index) + "\n"; }

void SetAlarm(unsigned limitMs) {
    itimerval timer = {};
    timer.it_value.tv_sec = limitMs / 1000;
    timer.it_value.tv_usec = static_cast<suseconds_t>(limitMs % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void FlushAll() {
    std::cout.flush();
    std::fflush(stdout);
}

[[noreturn]] void RunChild(const std::function<void(size_t)> &body, size_t first, size_t count, int outFd, int errFd,
                           unsigned limitMs) {
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    close(outFd);
    close(errFd);
    std::signal(SIGALRM, SIG_DFL);
    for (size_t i = first; i < count; ++i) {
        const std::string marker = Marker(i);
        std::fwrite(marker.data(), 1, marker.size(), stdout);
        FlushAll();
        SetAlarm(limitMs);
        try {
            body(i);
        } catch (...) {
            FlushAll();
            _exit(kChildEscapedException);
        }
        SetAlarm(0);
        FlushAll();
    }
    _exit(0);  // no atexit handlers and no second flush of buffers inherited from the parent
}

// Splits what a child wrote into the jobs' outputs as markers arrive.
class KOutputSplitter {
public:
    KOutputSplitter(std::vector<KChildOutcome> &outcomes, size_t first) : outcomes(outcomes), next(first) {}

    void Add(const char *bytes, size_t size) {
        pending.append(bytes, size);
        for (;;) {
            const std::string marker = Marker(next);
            const size_t at = pending.find(marker);
            if (at == std::string::npos) break;
            Give(pending.substr(0, at));
            pending.erase(0, at + marker.size());
            current = next++;
            started = true;
        }
    }
    void Finish() { Give(pending); }
    // Standard error carries no markers: it belongs to the job running when it arrives.
    void AddErrors(const char *bytes, size_t size) { outcomes[started ? current : next].Errors.append(bytes, size); }
    bool Started() const { return started; }
    size_t Current() const { return current; }  // the last job that started

private:
    void Give(const std::string &text) {
        if (started) outcomes[current].Output += text;
    }

    std::vector<KChildOutcome> &outcomes;
    std::string pending;
    size_t next;
    size_t current = 0;
    bool started = false;
};

// Reads a child's standard output and error until it closes both; false when nothing marks
// progress (a new job or the end) within a job's limit and the grace.
bool ReadChild(int outFd, int errFd, KOutputSplitter &splitter, unsigned limitMs) {
    char chunk[4096];
    size_t seen = splitter.Current();
    bool started = splitter.Started();
    auto deadline = Clock::now() + std::chrono::milliseconds(limitMs + kParentGraceMs);
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;  // the deadline, or poll failed: the child is stopped either way
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i].fd = -1;  // poll skips negative descriptors
                continue;
            }
            if (i == 1) {
                splitter.AddErrors(chunk, static_cast<size_t>(n));
                std::fwrite(chunk, 1, static_cast<size_t>(n), stderr);
                continue;
            }
            splitter.Add(chunk, static_cast<size_t>(n));
        }
        if (splitter.Started() != started || splitter.Current() != seen) {
            started = true;
            seen = splitter.Current();
            deadline = Clock::now() + std::chrono::milliseconds(limitMs + kParentGraceMs);
        }
    }
    return true;
}

KChildOutcome EndOf(int status, bool closed) {
    KChildOutcome outcome;
    if (!closed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)) {
        outcome.End = KChildOutcome::KEnd::TimedOut;
    } else if (WIFSIGNALED(status)) {
        outcome.End = KChildOutcome::KEnd::Signalled;
        outcome.Signal = WTERMSIG(status);
    } else {
        outcome.End = KChildOutcome::KEnd::Exited;
        outcome.ExitCode = WEXITSTATUS(status);
    }
    return outcome;
}

// Runs jobs from `first` on in one child; returns the index of the first job not finished
// cleanly plus one (so the caller goes on after it), or `count` when all finished.
size_t RunChildFrom(size_t first, size_t count, const std::function<void(size_t)> &body, unsigned limitMs,
                    std::vector<KChildOutcome> &outcomes) {
    int out[2];
    int err[2];
    if (pipe(out) != 0) return count;  // the remaining jobs stay NotStarted
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return count;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        for (const int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        return count;
    }
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        RunChild(body, first, count, out[1], err[1], limitMs);
    }
    close(out[1]);
    close(err[1]);
    KOutputSplitter splitter(outcomes, first);
    const bool closed = ReadChild(out[0], err[0], splitter, limitMs);
    splitter.Finish();
    close(out[0]);
    close(err[0]);
    if (!closed) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    const KChildOutcome end = EndOf(status, closed);
    if (!splitter.Started()) return count;  // the child died before its first job: nothing to blame, nothing to retry
    const size_t last = splitter.Current();
    for (size_t i = first; i < last; ++i) outcomes[i].End = KChildOutcome::KEnd::Exited;
    if (end.ExitedCleanly() && last + 1 == count) {
        outcomes[last].End = KChildOutcome::KEnd::Exited;
        return count;
    }
    outcomes[last].End = end.End;
    outcomes[last].ExitCode = end.ExitCode;
    outcomes[last].Signal = end.Signal;
    return last + 1;
}

}  // namespace

std::string KChildOutcome::Describe() const {
    switch (End) {
    case KEnd::Exited:
        return "exit " + std::to_string(ExitCode);
    case KEnd::Signalled:
        return "signal " + std::to_string(Signal) + " (" + strsignal(Signal) + ")";
    case KEnd::TimedOut:
        return "time limit";
    case KEnd::NotStarted:
        break;
    }
    return "not started";
}

std::vector<KChildOutcome> RunEachInChild(size_t count, const std::function<void(size_t)> &body, unsigned limitMs) {
    std::vector<KChildOutcome> outcomes(count);
    for (size_t next = 0; next < count;) next = RunChildFrom(next, count, body, limitMs, outcomes);
    return outcomes;
}

KChildOutcome RunInChild(const std::function<void()> &body, unsigned limitMs) {
    return RunEachInChild(
        1, [&](size_t) { body(); }, limitMs)[0];
}
