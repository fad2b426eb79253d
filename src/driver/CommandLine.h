// The command-line driver: reads the options and file names, prints the banner, then compiles
// the named sources, runs the named image, or both.
#pragma once

#include "core/Kstrings.h"

// argv[0] is the full path of the program file, argv[1] to argv[argc - 1] the user's arguments;
// argc is at least 1. Returns the exit code: -1 after any error that ends the request, otherwise
// the result of the compile or of the run.
int RunCommandLine(int argc, const UString *argv);
