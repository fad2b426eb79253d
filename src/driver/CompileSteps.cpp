#include "driver/CompileSteps.h"

#include <utility>

#include "codegen/PendingSteps.h"
#include "codegen/routines/ClassAssembly.h"
#include "codegen/routines/ObjectsArea.h"
#include "codegen/routines/Startup.h"
#include "core/Kexceptions.h"
#include "engine/ScriptEngine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "parser/Declarations.h"
#include "semantics/BuiltinClasses.h"
#include "semantics/ClassCompletion.h"
#include "semantics/ClassWalker.h"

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

// The release walk's callback: the parsed types a class still holds after a pass 1 that did not
// finish.
void ReleaseUnresolvedTypes(KScriptEngine *, KScriptClass *type) { type->ReleaseParsedTypes(); }

KCompileSteps MakeDefaultCompileSteps() {
    KCompileSteps steps;
    // Each part of the compiler that builds a step fills its entry here.
    steps.Set(KCompileStep::BuiltinClasses,
              [](KScriptEngine &engine) { RegisterBuiltinClasses(&engine, engine.RootNamespace.get()); });
    // The declaration parser, pass 1 and the release walk go together: whatever the parser leaves
    // unresolved, either pass 1 resolves it or the release walk frees it.
    steps.Set(KCompileStep::Declarations,
              [](KScriptEngine &engine) { ParseDeclarations(&engine, engine.RootNamespace.get(), -1, 0); });
    steps.Set(KCompileStep::CompleteClasses, [](KScriptEngine &engine) { CompleteAllClasses(&engine); });
    steps.Set(KCompileStep::OpenObjectsListing, [](KScriptEngine &engine) { engine.ObjsLog.Open(&engine); });
    steps.Set(KCompileStep::ObjectsArea, [](KScriptEngine &engine) { AllocateObjectsArea(&engine); });
    steps.Set(KCompileStep::Startup, [](KScriptEngine &engine) { BuildStartup(&engine); });
    steps.Set(KCompileStep::AssembleClasses, [](KScriptEngine &engine) { AssembleAllClasses(&engine); });
    steps.Set(KCompileStep::ReleaseTypes, [](KScriptEngine &engine) {
        ForEachClass(&engine, engine.RootNamespace.get(), true, ReleaseUnresolvedTypes);
    });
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
    if (!function) ThrowStepNotBuilt(CompileStepText(step));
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
