// Runs a program as a child process with a given working directory and environment and
// captures what it writes.
#pragma once

#include <string>
#include <vector>

struct KProcessResult {
    std::string Out;
    std::string Err;
    int ExitCode = -1;  // the exit status, or 128 + the signal that ended the process
};

// `environment` holds "NAME=value" entries and is the child's whole environment.
KProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                          const std::string &workDirectory, const std::vector<std::string> &environment);
