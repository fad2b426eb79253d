/*
 * Runs a script source through the compile steps and turns the outcome into text a test can
 * compare. SetUp replaces the class assembly step with one that runs the hooks around the pass and
 * then throws a marker exception, which ends the compilation there. Compile recognises that marker
 * as success and otherwise returns the internal error or the stored messages. The recording
 * callbacks reach the fixture's list through a file-level pointer, set when the step starts and
 * cleared in TearDown.
 */
#include "Pass2TestSupport.h"

#include <fstream>
#include <iterator>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "codegen/routines/ClassAssembly.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompilePipeline.h"
#include "model/Routine.h"
#include "model/ScriptNamespace.h"
#include "support/CodegenEngine.h"
#include "support/TempDirectory.h"
#include "support/UText.h"

namespace {

// Compile compares against the same words written out again, so both places must change together.
const char16_t *const Pass2Done = u"pass 2 ends before the RTTI rows";

// The step callbacks get no fixture argument, so this pointer is their only way to the list. It
// must be set before RecordingPass runs.
std::vector<std::u16string> *Recorder = nullptr;

// Compile adds the framework first, so a.tovic has source index 1.
bool FromUserSource(const KScriptClass *type) { return type->Range().Begin.Source >= 1; }

void RecordInitializer(KScriptEngine *, KObjectPtrOwner<KScriptObj *> *holder, bool release, KScriptClass *,
                       KScriptObjRoutine *, KScriptClass *type) {
    if (!FromUserSource(type)) return;
    // The callback receives no field, so the field is found by the identity of its initialiser
    // holder.
    for (const KScriptClass::KField &field : type->Fields)
        if (field.Declaration->Initializer == holder)
            Recorder->push_back(u"init " + Text(type->Name) + u"." + Text(*field.Declaration->Name) +
                                (release ? u"" : u" shared"));
}

// "K.f", or for an accessor "K.Size.read" and "K[].read".
std::u16string RoutineName(const KScriptObjRoutine *routine, const KScriptClass *type) {
    // Stays empty for an ordinary routine; an accessor is recognised by pointer identity with its
    // property or indexer.
    std::u16string holder;
    for (const KScriptClass::KProperty &property : type->Properties)
        if (property.Declaration->Read == routine || property.Declaration->Write == routine)
            holder = u"." + Text(*property.Declaration->Name);
    for (const KScriptClass::KIndexer &indexer : type->Indexers)
        if (indexer.Read == routine || indexer.Write == routine) holder = u"[]";
    return Text(type->Name) + holder + u"." + Text(routine->Name);
}

void RecordRoutine(KScriptEngine *, KScriptObjRoutine *routine, KScriptClass *type) {
    if (FromUserSource(type)) Recorder->push_back(RoutineName(routine, type));
}

const KClassAssemblySteps RecordingSteps{RecordInitializer, RecordRoutine};

}  // namespace

void RecordingPass(KScriptEngine *engine, KScriptClass *type) {
    VisitParentsFirst(engine, type, [](KScriptEngine *e, KScriptClass *c) { AssembleClass(e, c, RecordingSteps); });
}

void Pass2Test::SetUp() {
    InitInternationalMessages();
    InitKeywordTable();
    savedLanguage = MessageLanguage;
    MessageLanguage = 1;
    // The compiler's own steps up to pass 2.
    steps = DefaultCompileSteps();
    // The hooks and the pass are read when the step runs, so a test may assign them after SetUp.
    steps.Set(KCompileStep::AssembleClasses, [this](KScriptEngine &engine) {
        if (beforePass2) beforePass2(engine);
        Recorder = &recorded;
        AssembleAllClasses(&engine, pass != nullptr ? pass : RecordingPass);
        if (inspect) inspect(engine);
        throw EKInternalError(UString(Pass2Done));
    });
}

std::string Pass2Test::RealFramework() {
    std::ifstream file(std::string(TOVIC_SOURCE_DIR) + "/framework/tovicframework.tovic", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Pass2Test::TearDown() {
    MessageLanguage = savedLanguage;
    // The list dies with the fixture, so the pointer must not outlive it.
    Recorder = nullptr;
}

std::u16string Pass2Test::Compile(const std::string &source, unsigned char options) {
    KTempDirectory dir;
    directory = &dir;
    KSources sources;
    sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", framework)));
    sources.AddFile(UFromBytes(dir.Write("a.tovic", source)));
    sources.SetOption(options);
    KListObjects<UString, int> startNames;
    KEngineWithCodegen engine;
    std::u16string lines;
    try {
        CompileProgram(engine, &sources, &startNames, steps);
    } catch (const KScriptParseError &) {
    } catch (const EKInternalError &error) {
        directory = nullptr;
        const std::string text = error.what();
        // Any other internal error is a result in its own right and is returned with its text.
        if (text != "pass 2 ends before the RTTI rows") return u"internal error: " + std::u16string(text.begin(), text.end());
        // Reaching the marker with messages stored is reported separately, so a stray note cannot
        // pass as success.
        return sources.Diagnostics().Count() == 0 ? u"pass 2 done" : u"messages without an error";
    }
    directory = nullptr;
    for (const KStoredMessage &message : sources.Diagnostics()) {
        const std::string place = "(" + std::to_string(message.Lexeme.Begin.Line) + ", " +
                                  std::to_string(message.Lexeme.Begin.Column) + "): ";
        if (!lines.empty()) lines += u"\n";
        if (message.Kind == KStoredMessage::Info) lines += u"[Info] ";
        lines += std::u16string(place.begin(), place.end()) + Text(message.Text);
    }
    return lines;
}
