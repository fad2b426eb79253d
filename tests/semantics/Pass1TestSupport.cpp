/*
 * Compiles one source text through pass 1 and reports either its messages or that the pass got
 * through. SetUp fills the step table, and its class completion step ends by throwing a marker
 * error, which Compile recognises by its text. A parse error ends the compile sooner, and then the
 * stored messages become the result. The message language is global, so SetUp saves it and
 * TearDown puts it back.
 */
#include "Pass1TestSupport.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompilePipeline.h"
#include "model/ScriptNamespace.h"
#include "parser/Declarations.h"
#include "parser/Sources.h"
#include "semantics/BuiltinClasses.h"
#include "semantics/ClassCompletion.h"
#include "semantics/ClassWalker.h"
#include "support/CodegenEngine.h"
#include "support/TempDirectory.h"
#include "support/UText.h"

namespace {
// The failure that ends the test's compile after pass 1.
const char16_t *const EndAfterPass1 = u"pass 1 ends before the member types";
}

void Pass1Test::SetUp() {
    InitInternationalMessages();
    InitKeywordTable();
    savedLanguage = MessageLanguage;
    MessageLanguage = 1;
    steps.Set(KCompileStep::BuiltinClasses,
              [](KScriptEngine &engine) { RegisterBuiltinClasses(&engine, engine.RootNamespace.get()); });
    steps.Set(KCompileStep::Declarations,
              [](KScriptEngine &engine) { ParseDeclarations(&engine, engine.RootNamespace.get(), -1, 0); });
    steps.Set(KCompileStep::CompleteClasses, [this](KScriptEngine &engine) {
        // A parse error thrown here skips both the inspection and the marker, so `inspect` sees
        // only models whose walk succeeded.
        CompleteAllClasses(&engine);
        if (inspect) inspect(engine);
        throw EKInternalError(UString(EndAfterPass1));
    });
    steps.Set(KCompileStep::ReleaseTypes, [](KScriptEngine &engine) {
        ForEachClass(&engine, engine.RootNamespace.get(), true,
                     [](KScriptEngine *, KScriptClass *type) { type->ReleaseParsedTypes(); });
    });
}

void Pass1Test::TearDown() { MessageLanguage = savedLanguage; }

std::u16string Pass1Test::Compile(const std::string &source) {
    KTempDirectory dir;
    KSources sources;
    dir.Write("tovicframework.tovic", std::string());
    sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", std::string())));
    sources.AddFile(UFromBytes(dir.Write("a.tovic", source)));
    KListObjects<UString, int> startNames;
    // Declared after the directory and the sources, the engine is destroyed before them.
    KEngineWithCodegen engine;
    try {
        CompileProgram(engine, &sources, &startNames, steps);
    } catch (const KScriptParseError &) {
    } catch (const EKInternalError &error) {
        // This text must stay equal to EndAfterPass1. If only one of them changes, each successful
        // run is reported as an internal error.
        if (std::string(error.what()) != "pass 1 ends before the member types") return u"internal error";
        // Messages stored without stopping the pass give a result of their own, so a test
        // expecting "pass 1 done" also checks that nothing was reported.
        return sources.Diagnostics().Count() == 0 ? u"pass 1 done" : u"messages without an error";
    }
    std::u16string lines;
    for (const KStoredMessage &message : sources.Diagnostics()) {
        const std::string place = "(" + std::to_string(message.Lexeme.Begin.Line) + ", " +
                                  std::to_string(message.Lexeme.Begin.Column) + "): ";
        if (!lines.empty()) lines += u"\n";
        lines += std::u16string(place.begin(), place.end()) + Text(message.Text);
    }
    return lines;
}
