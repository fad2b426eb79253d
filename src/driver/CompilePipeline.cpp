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
#include "output/OutputState.h"
#include "parser/OperatorTable.h"
#include "parser/ParseState.h"
#include "parser/Sources.h"
#include "semantics/CompletionState.h"
#include "semantics/IntrinsicMembers.h"

namespace {

// The first user source: item 1 when the framework (item 0) is followed by user sources.
const KSourceItem &FirstUserSource(const KSources &sources) { return sources[sources.Count() > 1 ? 1 : 0]; }

void SetOutputNames(KScriptEngine &engine) {
    const KSourceItem &source = FirstUserSource(*engine.Sources);
    KOutputState &output = *engine.Output;
    output.OutputDirectory = source.Directory();
    output.OutputBaseName = ExtractBaseName(source.FileName());
    const UString stem = output.OutputDirectory + output.OutputBaseName;
    output.VmFileName = stem + u".vm";
    output.DebugFileName = stem + u".vmdbg";
    output.DisasmFileName = stem + u".vm.disasm";
    output.RttiDisasmFileName = stem + u".rtti.disasm";
    output.ObjsDisasmFileName = stem + u".objs.disasm";
}

// Every output of an earlier compile goes, whatever it is: a writer replaces its file, and an old
// file left behind would pass for an output of this compile. What cannot be removed is reported and
// the compile goes on.
void DeleteOldOutputs(const KOutputState &output) {
    for (const UString *name : {&output.VmFileName, &output.DebugFileName, &output.DisasmFileName,
                                &output.RttiDisasmFileName, &output.ObjsDisasmFileName})
        if (!DeleteFileIfExists(*name)) PrintInternationalMessage(MessageCannotDeleteFile, *name);
}

// A pass's state for one compile (code generation's, the output's): the one the caller lent the
// engine, when it reads the image or the file names after the compile, or else one made here and
// taken back from the engine when the compile ends.
template <class State> class KStateForCompile {
public:
    explicit KStateForCompile(State *&lent) : lent(lent) {
        if (lent != nullptr) return;
        own = std::make_unique<State>();
        lent = own.get();
    }
    KStateForCompile(const KStateForCompile &) = delete;
    KStateForCompile &operator=(const KStateForCompile &) = delete;
    ~KStateForCompile() {
        if (own != nullptr) lent = nullptr;
    }

private:
    State *&lent;
    std::unique_ptr<State> own;
};

// Lends the engine a state the compile itself owns, and takes it back when the compile ends, also by
// a throw: the engine never points at a state that is gone.
template <class State> class KLentForCompile {
public:
    KLentForCompile(State *&lent, State &state) : lent(lent) { lent = &state; }
    KLentForCompile(const KLentForCompile &) = delete;
    KLentForCompile &operator=(const KLentForCompile &) = delete;
    ~KLentForCompile() { lent = nullptr; }

private:
    State *&lent;
};

// Everything a compile sets up before it calls the other parts of the compiler.
void PrepareCompile(KScriptEngine &engine, KSources *sources, KListObjects<UString, int> *startNames) {
    MakeOperatorTable(engine);
    engine.Sources = sources;
    engine.Codegen->DebugShared.Sources = sources;
    SetOutputNames(engine);
    DeleteOldOutputs(*engine.Output);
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
// pass 1, which completes every class. The reader stands at the end of the last source once its
// declarations are read: the engine keeps that place for the reports that come later and blame no
// declaration. `pass1Done` is set once pass 1 has walked every class.
void BuildModel(KScriptEngine &engine, const KCompileSteps &steps, bool &pass1Done) {
    steps.Run(KCompileStep::BuiltinClasses, engine);
    const KSources &sources = *engine.Sources;
    for (int source = 0; source < sources.Count(); ++source) {
        engine.Code->SelectSource(sources, source);
        steps.Run(KCompileStep::Declarations, engine);
    }
    engine.SourcesEnd = engine.Code->Position;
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

void CompileProgram(KScriptEngine &engine, KSources *sources, KListObjects<UString, int> *startNames) {
    CompileProgram(engine, sources, startNames, DefaultCompileSteps());
}

void CompileProgram(KScriptEngine &engine, KSources *sources, KListObjects<UString, int> *startNames,
                    const KCompileSteps &steps, KModelAtEnd modelAtEnd) {
    if (engine.Sources != nullptr) throw EKInternalError(UString(u"an engine compiles only once"));
    if (sources == nullptr || startNames == nullptr) throw EKInternalError(UString(u"compile without sources"));
    KStateForCompile<KCodegenState> codegen(engine.Codegen);
    KStateForCompile<KOutputState> output(engine.Output);
    bool pass1Done = false;
    // The parser's scratch and pass 1's queues live for this compile only.
    KParseState parse;
    KCompletionState completion;
    const KLentForCompile<KParseState> lentParse(engine.Parse, parse);
    const KLentForCompile<KCompletionState> lentCompletion(engine.Completion, completion);
    try {
        PrepareCompile(engine, sources, startNames);
        BuildModel(engine, steps, pass1Done);
        BuildImage(engine, steps);
        WriteOutputs(engine, steps);
    } catch (...) {
        ReleaseAfterCompile(engine, pass1Done, false, steps);
        throw;
    }
    ReleaseAfterCompile(engine, true, true, steps, modelAtEnd);
}

void ReleaseAfterCompile(KScriptEngine &engine, bool pass1Done, bool finished) {
    ReleaseAfterCompile(engine, pass1Done, finished, DefaultCompileSteps());
}

void ReleaseAfterCompile(KScriptEngine &engine, bool pass1Done, bool finished, const KCompileSteps &steps,
                         KModelAtEnd modelAtEnd) {
    if (engine.Output != nullptr) engine.Output->RttiPostLink.Clear();
    // The rows to list go with the model.
    if (engine.Completion != nullptr) engine.Completion->RttiRowsToList.SetCount(0);
    if (engine.Parse != nullptr) engine.Parse->Release();
    if (engine.RootNamespace != nullptr) {
        // A compile that stopped before pass 1 was through may leave classes holding parsed types
        // that only the release walk frees.
        if (!pass1Done) steps.Run(KCompileStep::ReleaseTypes, engine);
        if (finished && modelAtEnd == KModelAtEnd::LeaveToExit)
            (void)engine.RootNamespace.release();
        else
            engine.RootNamespace.reset();
        engine.InternalNamespace = nullptr;
    }
    if (!finished && engine.Output != nullptr) {
        // A failed compile leaves no objects listing: its lines describe an image never written.
        engine.Output->ObjsLog.Close();
        DeleteFileIfExists(engine.Output->ObjsDisasmFileName);
    }
}
