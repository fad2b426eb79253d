// Compile steps that code generation calls and that are not built yet, each under the name and
// signature its caller uses. Reaching one ends the compile with EKInternalError "compile step not
// built yet: <function>", so a compile never claims a success it did not have. The part of the
// compiler that builds a step removes its entry here.
#pragma once

#include "core/Kstrings.h"

// Throws EKInternalError "compile step not built yet: " followed by `step`.
[[noreturn]] void ThrowStepNotBuilt(const UString &step);
