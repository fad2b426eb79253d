// The table of the steps that a compile calls in other parts of the compiler (CompileSteps.def).
// An entry holds the function that runs its step. The compiler's own table fills every entry;
// tests hand the pipeline tables of their own, and running an entry such a table left out ends the
// compile with an internal error that names the step.
#pragma once

#include <array>
#include <functional>

#include "core/Kstrings.h"

class KScriptEngine;

enum class KCompileStep : int {
#define TOVIC_COMPILE_STEP(Id, Description, Function) Id,
#include "driver/CompileSteps.def"
};

inline constexpr int CompileStepCount = 0
#define TOVIC_COMPILE_STEP(Id, Description, Function) +1
#include "driver/CompileSteps.def"
    ;

using KCompileStepFunction = std::function<void(KScriptEngine &)>;

class KCompileSteps {
public:
    // Every entry left out.
    KCompileSteps() = default;

    // Fills the entry of a step; an empty function leaves it out again.
    void Set(KCompileStep step, KCompileStepFunction function);
    // Runs the step on the engine. An entry left out throws EKInternalError
    // "compile step left out of the table: " followed by the step's text.
    void Run(KCompileStep step, KScriptEngine &engine) const;

private:
    std::array<KCompileStepFunction, CompileStepCount> functions;
};

// What the step does and, in brackets, the function that does it:
// "built-in classes (RegisterBuiltinClasses)".
UString CompileStepText(KCompileStep step);

// The compiler's own table: every step filled.
const KCompileSteps &DefaultCompileSteps();
