// The compile request: the step of the command line that runs when sources are named.
#pragma once

#include <optional>

#include "core/Klist.h"
#include "core/Kstrings.h"

class KAssemblyFile;
class KSources;

// Compiles the sources with the start names. Returns the exit code that ends the command, or
// nothing after a successful compile with the run option, when the request names the image to
// run next.
std::optional<int> RunCompileRequest(KSources &sources, KListObjects<UString, int> &startNames, KAssemblyFile &request);
