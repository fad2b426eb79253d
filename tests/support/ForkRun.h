// Running jobs in forked child processes with a time limit, for tests that feed hostile
// input to code that must not crash: a crash, a sanitizer report or a hang ends only a child, and
// the parent learns how each job ended.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct KChildOutcome {
    enum class KEnd { Exited, Signalled, TimedOut, NotStarted };

    KEnd End = KEnd::NotStarted;
    int ExitCode = 0;    // Exited: the exit status
    int Signal = 0;      // Signalled: the signal that ended the child
    std::string Output;  // what the job wrote to standard output
    std::string Errors;  // what it wrote to standard error (a sanitizer report, say)

    // The job returned and wrote nothing to standard error.
    bool ExitedCleanly() const { return End == KEnd::Exited && ExitCode == 0 && Errors.empty(); }
    // The job was stopped at its time limit and wrote nothing to standard error (a sanitizer
    // report that is still being written when the limit comes is no time-out).
    bool TimedOut() const { return End == KEnd::TimedOut && Errors.empty(); }
    // "exit 0", "exit 1", "signal 11 (Segmentation fault)", "time limit", "not started".
    std::string Describe() const;
};

// Exit status of a child whose job let an exception escape.
inline constexpr int kChildEscapedException = 3;

// Runs `body` in a child process whose standard output and standard error go to pipes read by
// the parent; what arrives on standard error is also copied to the parent's, so sanitizer reports
// reach the test log. After `limitMs` milliseconds the child is stopped and the outcome is
// TimedOut.
KChildOutcome RunInChild(const std::function<void()> &body, unsigned limitMs);

// Runs body(0), body(1), ... body(count - 1), each within `limitMs`, in as few children as it can:
// one child runs the jobs in turn; when a job crashes, draws a sanitizer report, lets an
// exception escape or overruns its time, that child ends and a new one goes on with the next job.
// Returns one outcome per job. Cheaper than a fork per job when most jobs end cleanly.
std::vector<KChildOutcome> RunEachInChild(size_t count, const std::function<void(size_t)> &body, unsigned limitMs);
