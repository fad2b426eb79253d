#include "driver/CompileSteps.h"

#include <utility>

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/routines/ClassAssembly.h"
#include "codegen/routines/ObjectsArea.h"
#include "codegen/routines/Startup.h"
#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "output/DebugFile.h"
#include "output/ImageLink.h"
#include "output/ImageWriter.h"
#include "output/Listings.h"
#include "output/ObjectsListing.h"
#include "output/OutputState.h"
#include "output/RttiPostLink.h"
#include "output/RttiWriter.h"
#include "parser/Declarations.h"
#include "parser/Sources.h"
#include "semantics/BuiltinClasses.h"
#include "semantics/ClassCompletion.h"
#include "semantics/ClassWalker.h"
#include "semantics/CompletionState.h"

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

// Lends the output the RTTI part of the image for the RTTI pass and takes it back when the pass ends,
// also by a throw: the output state may outlive the image (a caller's, read after the compile).
class KLentRttiPart {
public:
    explicit KLentRttiPart(KScriptEngine &engine) : output(*engine.Output) {
        output.RttiPart = engine.Codegen->Assembly.Rtti.get();
    }
    KLentRttiPart(const KLentRttiPart &) = delete;
    KLentRttiPart &operator=(const KLentRttiPart &) = delete;
    ~KLentRttiPart() { output.RttiPart = nullptr; }

private:
    KOutputState &output;
};

// From the RTTI pass to the code listing: the image completed in memory, written, and the files
// that go with it.
void SetOutputSteps(KCompileSteps &steps) {
    steps.Set(KCompileStep::RttiRows, [](KScriptEngine &engine) {
        const KLentRttiPart lent(engine);
        ForEachClass(&engine, engine.RootNamespace.get(), false, WriteClassRttiChain);
    });
    steps.Set(KCompileStep::AlignParts,
              [](KScriptEngine &engine) { AlignAssemblyParts(&engine, engine.Codegen->Assembly); });
    steps.Set(KCompileStep::RttiDeltas, [](KScriptEngine &engine) {
        ApplyRttiDeltas(engine.Output->RttiPostLink, *engine.Codegen->Assembly.Rtti);
    });
    steps.Set(KCompileStep::BytecodeDeltas, [](KScriptEngine &engine) {
        ApplyBytecodeDeltas(engine.Output->RttiPostLink, *engine.Codegen->Assembly.Rtti, engine.ObjsSize);
    });
    steps.Set(KCompileStep::ClassDeltas, [](KScriptEngine &engine) {
        ApplyClassDeltas(engine.Output->RttiPostLink, *engine.Codegen->Assembly.Rtti);
    });
    steps.Set(KCompileStep::LinkCode, [](KScriptEngine &engine) {
        LinkAssemblyCode(&engine, engine.Codegen->Assembly, engine.Codegen->LinkTargets);
    });
    steps.Set(KCompileStep::WriteImage,
              [](KScriptEngine &engine) { WriteAssemblyImage(&engine, engine.Codegen->Assembly); });
    // With listings the library and method lines go to the objects listing first.
    steps.Set(KCompileStep::WriteDebug, [](KScriptEngine &engine) {
        const bool listings = engine.Sources->HasOption(KSources::WRITEDISASM);
        WriteDebugFile(&engine, engine.Codegen->Assembly, engine.Codegen->DebugShared,
                       listings ? &engine.Output->ObjsLog : nullptr);
    });
    steps.Set(KCompileStep::RttiListing, [](KScriptEngine &engine) {
        KList<KScriptClass::KRtti *, int> &rows = engine.Completion->RttiRowsToList;
        SortPointerListByField(rows, &KScriptClass::KRtti::RttiRowPosition);
        WriteRttiListing(&engine, engine.Codegen->Assembly, rows);
    });
    steps.Set(KCompileStep::CodeListing, [](KScriptEngine &engine) {
        WriteAssemblyListing(&engine, engine.Codegen->Assembly, engine.Codegen->DebugShared);
    });
}

KCompileSteps MakeDefaultCompileSteps() {
    KCompileSteps steps;
    steps.Set(KCompileStep::BuiltinClasses,
              [](KScriptEngine &engine) { RegisterBuiltinClasses(&engine, engine.RootNamespace.get()); });
    // The declaration parser, pass 1 and the release walk go together: whatever the parser leaves
    // unresolved, either pass 1 resolves it or the release walk frees it.
    steps.Set(KCompileStep::Declarations,
              [](KScriptEngine &engine) { ParseDeclarations(&engine, engine.RootNamespace.get(), -1, 0); });
    steps.Set(KCompileStep::CompleteClasses, [](KScriptEngine &engine) { CompleteAllClasses(&engine); });
    steps.Set(KCompileStep::OpenObjectsListing, [](KScriptEngine &engine) { engine.Output->ObjsLog.Open(&engine); });
    // With listings the objects listing starts with the prebuilt objects of the area just laid out.
    steps.Set(KCompileStep::ObjectsArea, [](KScriptEngine &engine) {
        AllocateObjectsArea(&engine);
        if (engine.Sources->HasOption(KSources::WRITEDISASM)) ListPrebuiltObjects(engine);
    });
    steps.Set(KCompileStep::Startup, [](KScriptEngine &engine) { BuildStartup(&engine); });
    steps.Set(KCompileStep::AssembleClasses, [](KScriptEngine &engine) { AssembleAllClasses(&engine); });
    SetOutputSteps(steps);
    steps.Set(KCompileStep::ReleaseTypes, [](KScriptEngine &engine) {
        ForEachClass(&engine, engine.RootNamespace.get(), true, ReleaseUnresolvedTypes);
    });
    return steps;
}

}  // namespace

void KCompileSteps::Set(KCompileStep step, KCompileStepFunction function) {
    functions[StepIndex(step)] = std::move(function);
}

void KCompileSteps::Run(KCompileStep step, KScriptEngine &engine) const {
    const KCompileStepFunction &function = functions[StepIndex(step)];
    if (!function) throw EKInternalError(UString(u"compile step left out of the table: ") + CompileStepText(step));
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
