#include "driver/CompileSteps.h"

#include <utility>

#include "core/Kexceptions.h"
#include "driver/ScriptEngine.h"
#include "semantics/BuiltinClasses.h"

namespace {

struct KCompileStepNames {
    const char16_t *Description;
    const char16_t *Function;
};

constexpr KCompileStepNames StepNames[CompileStepCount] = {
#define TOVIC_COMPILE_STEP(Id, Description, Function) {Description, Function},
#include "driver/CompileSteps.def"
};

int StepIndex(KCompileStep step) {
    const int index = static_cast<int>(step);
    if (index < 0 || index >= CompileStepCount) throw EKUnexpectedExecutionPoint();
    return index;
}

KCompileSteps MakeDefaultCompileSteps() {
    KCompileSteps steps;
    // Each part of the compiler that builds a step fills its entry here.
    steps.Set(KCompileStep::BuiltinClasses,
              [](KScriptEngine &engine) { RegisterBuiltinClasses(&engine, engine.RootNamespace.get()); });
    return steps;
}

}  // namespace

void KCompileSteps::Set(KCompileStep step, KCompileStepFunction function) {
    functions[StepIndex(step)] = std::move(function);
}

bool KCompileSteps::IsBuilt(KCompileStep step) const noexcept {
    const int index = static_cast<int>(step);
    return index >= 0 && index < CompileStepCount && functions[index] != nullptr;
}

void KCompileSteps::Run(KCompileStep step, KScriptEngine &engine) const {
    const KCompileStepFunction &function = functions[StepIndex(step)];
    if (!function) throw EKInternalError(UString(u"compile step not built yet: ") + CompileStepText(step));
    function(engine);
}

UString CompileStepText(KCompileStep step) {
    const KCompileStepNames &names = StepNames[StepIndex(step)];
    return UString(names.Description) + u" (" + names.Function + u")";
}

const KCompileSteps &DefaultCompileSteps() {
    static const KCompileSteps steps = MakeDefaultCompileSteps();
    return steps;
}
