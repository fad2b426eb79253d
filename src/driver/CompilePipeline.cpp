#include "driver/CompilePipeline.h"

#include <memory>

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Localization.h"
#include "driver/CompileSteps.h"
#include "model/ParsedType.h"
#include "model/ScriptNamespace.h"
#include "output/ObjectsListing.h"
#include "parser/ParseState.h"
#include "parser/Sources.h"
#include "semantics/CompletionState.h"
#include "semantics/IntrinsicMembers.h"

namespace {

// The first user source: item 1 when the framework (item 0) is followed by user sources.
const KSourceItem &FirstUserSource(const KSources &sources) { return sources[sources.Count() > 1 ? 1 : 0]; }

void SetOutputNames(KScriptEngine &engine) {
    const KSourceItem &source = FirstUserSource(*engine.Sources);
    engine.OutputDirectory = source.Directory();
    engine.OutputBaseName = ExtractBaseName(source.FileName());
    const UString stem = engine.OutputDirectory + engine.OutputBaseName;
    engine.VmFileName = stem + u".vm";
    engine.DebugFileName = stem + u".vmdbg";
    engine.DisasmFileName = stem + u".vm.disasm";
    engine.RttiDisasmFileName = stem + u".rtti.disasm";
    engine.ObjsDisasmFileName = stem + u".objs.disasm";
}

// Every output of an earlier compile goes, whatever it is: a writer replaces its file, and an old
// file left behind would pass for an output of this compile. What cannot be removed is reported and
// the compile goes on.
void DeleteOldOutputs(const KScriptEngine &engine) {
    for (const UString *name : {&engine.VmFileName, &engine.DebugFileName, &engine.DisasmFileName,
                                &engine.RttiDisasmFileName, &engine.ObjsDisasmFileName})
        if (!DeleteFileIfExists(*name)) PrintInternationalMessage(MessageCannotDeleteFile, *name);
}

// Code generation's state for one compile: the one the caller lent the engine, when it reads the
// image after the compile, or else one made here and taken back from the engine when the compile ends.
class KCodegenForCompile {
public:
    explicit KCodegenForCompile(KScriptEngine &engine) : engine(engine) {
        if (engine.Codegen != nullptr) return;
        own = std::make_unique<KCodegenState>();
        engine.Codegen = own.get();
    }
    KCodegenForCompile(const KCodegenForCompile &) = delete;
    KCodegenForCompile &operator=(const KCodegenForCompile &) = delete;
    ~KCodegenForCompile() {
        if (own != nullptr) engine.Codegen = nullptr;
    }

private:
    KScriptEngine &engine;
    std::unique_ptr<KCodegenState> own;
};

// Everything a compile sets up before it calls the other parts of the compiler.
void PrepareCompile(KScriptEngine &engine, KSources *sources, KListObjects<UString, int> *startNames) {
    engine.Sources = sources;
    engine.Codegen->DebugShared.Sources = sources;
    SetOutputNames(engine);
    DeleteOldOutputs(engine);
    engine.StartupNames = startNames;
    if (startNames->Count() == 0) AddDefaultStartNames(*startNames);
    CreateRootNamespaces(engine);
    engine.Codegen->InstallDebugHooks(sources->HasOption(KSources::WRITEDEBUG));
    engine.Parse->OnEnumDeclared = AddEnumComparisons;
    engine.Codegen->OnStringObjectPlaced = sources->HasOption(KSources::WRITEDISASM) ? ListStringObject : nullptr;
    engine.Code = &sources->Code();
    engine.Diagnostics = &sources->Diagnostics();
    engine.Code->SelectSource(*sources, 0);
}

// The program model: built-in classes, the declarations of every source (the framework first), and
// pass 1, which completes every class. `pass1Done` is set once pass 1 has walked every class.
void BuildModel(KScriptEngine &engine, const KCompileSteps &steps, bool &pass1Done) {
    steps.Run(KCompileStep::BuiltinClasses, engine);
    const KSources &sources = *engine.Sources;
    for (int source = 0; source < sources.Count(); ++source) {
        engine.Code->SelectSource(sources, source);
        steps.Run(KCompileStep::Declarations, engine);
    }
    steps.Run(KCompileStep::CompleteClasses, engine);
    pass1Done = true;
}

// The image in memory: objects area, start-up stub, code, RTTI rows, alignment, fix-ups, linking.
void BuildImage(KScriptEngine &engine, const KCompileSteps &steps) {
    const bool listings = engine.Sources->HasOption(KSources::WRITEDISASM);
    if (listings) steps.Run(KCompileStep::OpenObjectsListing, engine);
    steps.Run(KCompileStep::ObjectsArea, engine);
    steps.Run(KCompileStep::Startup, engine);
    steps.Run(KCompileStep::AssembleClasses, engine);
    engine.Codegen->Assembly.Rtti = std::make_unique<KAssembly::KRtti>();
    for (KCompileStep step : {KCompileStep::RttiRows, KCompileStep::AlignParts, KCompileStep::RttiDeltas,
                              KCompileStep::BytecodeDeltas, KCompileStep::ClassDeltas, KCompileStep::LinkCode})
        steps.Run(step, engine);
}

// The files: the image first, then the debug file and, on request, the listings.
void WriteOutputs(KScriptEngine &engine, const KCompileSteps &steps) {
    steps.Run(KCompileStep::WriteImage, engine);
    steps.Run(KCompileStep::WriteDebug, engine);
    if (!engine.Sources->HasOption(KSources::WRITEDISASM)) return;
    steps.Run(KCompileStep::RttiListing, engine);
    steps.Run(KCompileStep::CodeListing, engine);
}

}  // namespace

void AddDefaultStartNames(KListObjects<UString, int> &names) {
    names.Add(UString(u"СтартПрограммы"));
    names.Add(UString(u"Startup"));
}

void KScriptEngine::Compile(KSources *sources, KListObjects<UString, int> *startNames) {
    Compile(sources, startNames, DefaultCompileSteps());
}

void KScriptEngine::Compile(KSources *sources, KListObjects<UString, int> *startNames, const KCompileSteps &steps) {
    if (Sources != nullptr) throw EKInternalError(UString(u"an engine compiles only once"));
    if (sources == nullptr || startNames == nullptr) throw EKInternalError(UString(u"compile without sources"));
    KCodegenForCompile codegen(*this);
    bool pass1Done = false;
    // The parser's scratch and pass 1's queues live for this compile only.
    KParseState parse;
    KCompletionState completion;
    Parse = &parse;
    Completion = &completion;
    try {
        PrepareCompile(*this, sources, startNames);
        BuildModel(*this, steps, pass1Done);
        BuildImage(*this, steps);
        WriteOutputs(*this, steps);
    } catch (...) {
        ReleaseAfterCompile(pass1Done, false, steps);
        Parse = nullptr;
        Completion = nullptr;
        throw;
    }
    ReleaseAfterCompile(true, true, steps);
    Parse = nullptr;
    Completion = nullptr;
}

void KScriptEngine::ReleaseAfterCompile(bool pass1Done, bool finished) {
    ReleaseAfterCompile(pass1Done, finished, DefaultCompileSteps());
}

void KScriptEngine::ReleaseAfterCompile(bool pass1Done, bool finished, const KCompileSteps &steps) {
    RttiPostLink.Clear();
    // The logged rows go with the model.
    RttiLog.SetCount(0);
    if (Parse != nullptr) Parse->Release();
    if (RootNamespace != nullptr) {
        // A compile that stopped before pass 1 was through may leave classes holding parsed types
        // that only the release walk frees.
        if (!pass1Done) steps.Run(KCompileStep::ReleaseTypes, *this);
        if (finished && LeaveModelToExit)
            (void)RootNamespace.release();
        else
            RootNamespace.reset();
        InternalNamespace = nullptr;
    }
    if (!finished) {
        // A failed compile leaves no objects listing: its lines describe an image never written.
        ObjsLog.Close();
        DeleteFileIfExists(ObjsDisasmFileName);
    }
}
