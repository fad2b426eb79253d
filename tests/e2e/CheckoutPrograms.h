// Programs kept in the checkout (examples/, bench/) as end-to-end cases that run to a known result.
#pragma once

#include <string>
#include <vector>

#include "EndToEndCase.h"

struct KCheckoutProgram {
    const char *Name;
    int ExitCode;  // the result the program documents
};

// The text of a file of the checkout, by its path from the checkout's root; empty when it is missing.
std::string ReadCheckoutFile(const std::string &path);

// One case a program: it compiles and runs, printing "[OK] Return code = N" and ending with N. The
// case points into its source, which must outlive it.
std::vector<KEndToEndCase> RunCases(const std::vector<KCheckoutProgram> &programs,
                                    const std::vector<std::string> &sources);
