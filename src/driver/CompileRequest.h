// The compile request: the step of the command line that runs when sources are named.
#pragma once

#include <optional>

#include "core/Klist.h"
#include "core/Kstrings.h"

class KAssemblyFile;
class KCompileSteps;
class KSources;

// Compiles the sources with the start names: creates the engine, compiles, prints the compile time
// (unless NOSHOWTIME) and deletes the engine. A failed compile prints its stored diagnostics, or
// MessageInternalCompilerError or MessageUnknownCompilerError for an internal failure, and gives -1.
// Returns the exit code that ends the command, or nothing after a successful compile with the run
// option, when the request names the image to run next.
// This form is the command's: when no run follows, the process ends after it, so a finished compile
// leaves its program model to the process's exit (except in a sanitizer build, whose leak check runs
// at the exit).
std::optional<int> RunCompileRequest(KSources &sources, KListObjects<UString, int> &startNames, KAssemblyFile &request);
// The same with a step table of the caller's own; the model is always freed.
std::optional<int> RunCompileRequest(KSources &sources, KListObjects<UString, int> &startNames, KAssemblyFile &request,
                                     const KCompileSteps &steps);
