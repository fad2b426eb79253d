/*
 * Runs a program in a child process until it ends and returns its exit code with its standard
 * output and error kept apart. The argument and environment arrays are built before the fork, so
 * the child only redirects, changes directory and executes. The parent drains both pipes before it
 * waits, because a child blocked on a full pipe would never exit. Failed system calls in the
 * parent are thrown through Fail.
 */
#include "support/ProcessRunner.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pointers borrow the strings' buffers, so the vector must outlive them unchanged. The closing
// null is the end mark execve needs.
std::vector<char *> PointerArray(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void Fail(const std::string &what) {
    throw std::runtime_error(what + " failed, errno " + std::to_string(errno));
}

// Reads both pipes until the child has closed them.
void Drain(int outFd, int errFd, KProcessResult &result) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string *sinks[2] = {&result.Out, &result.Err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a finished pipe is not read again while the
                // other is still open.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

KProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                          const std::string &workDirectory, const std::vector<std::string> &environment) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    std::vector<char *> argvPointers = PointerArray(argv);
    std::vector<char *> envPointers = PointerArray(envp);

    int outPipe[2], errPipe[2];
    // Close-on-exec drops the pipe's own descriptors in the new program; the copies made by dup2
    // do not inherit the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
    const pid_t child = fork();
    if (child < 0) Fail("fork");
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (chdir(workDirectory.c_str()) == 0) execve(program.c_str(), argvPointers.data(), envPointers.data());
        // Reached only when chdir or execve failed; the caller sees exit code 127.
        _exit(127);
    }
    // While the parent held a write end, Drain would never see the end of that pipe.
    close(outPipe[1]);
    close(errPipe[1]);

    KProcessResult result;
    Drain(outPipe[0], errPipe[0], result);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) Fail("waitpid");
    // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
