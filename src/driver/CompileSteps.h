// The table of the steps that a compile calls in other parts of the compiler (CompileSteps.def).
// An entry holds the function that runs its step; an entry whose step is not built yet is a
// placeholder, and running it ends the compile with an internal error that names the step, so a
// compile never claims a success it did not have. The part of the compiler that builds a step
// fills its entry in DefaultCompileSteps; tests hand the pipeline tables of their own.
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
    // Every entry a placeholder.
    KCompileSteps() = default;

    // Fills the entry of a step; an empty function makes it a placeholder again.
    void Set(KCompileStep step, KCompileStepFunction function);
    bool IsBuilt(KCompileStep step) const noexcept;
    // Runs the step on the engine. A placeholder throws EKInternalError
    // "compile step not built yet: " followed by the step's text.
    void Run(KCompileStep step, KScriptEngine &engine) const;

private:
    std::array<KCompileStepFunction, CompileStepCount> functions;
};

// What the step does and, in brackets, the function that does it:
// "built-in classes (RegisterBuiltinClasses)".
UString CompileStepText(KCompileStep step);

// The compiler's own table: the steps built so far, placeholders for the rest.
const KCompileSteps &DefaultCompileSteps();
