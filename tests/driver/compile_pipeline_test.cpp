// The compile pipeline and the compile request over step tables of the tests' own: the order of the
// steps, the names and start names a compile sets, the release after success and after a failure
// at any step, and what the request prints and returns.
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Localization.h"
#include "driver/CompilePipeline.h"
#include "driver/CompileRequest.h"
#include "driver/CompileSteps.h"
#include "driver/RunRequest.h"
#include "model/ParsedType.h"
#include "model/ScriptNamespace.h"
#include "parser/ParseState.h"
#include "parser/Sources.h"
#include "support/CodegenEngine.h"
#include "support/StdoutCapture.h"
#include "support/TempDirectory.h"
#include "support/ThrownText.h"
#include "support/UText.h"
#include "vm/AssemblyFile.h"

namespace {

using Step = KCompileStep;

// Every step of the table, in the order a compile with listings runs them (one declaration step
// per source: the framework and one user source).
const std::vector<Step> FullOrder = {
    Step::BuiltinClasses, Step::Declarations,   Step::Declarations,    Step::CompleteClasses, Step::OpenObjectsListing,
    Step::ObjectsArea,    Step::Startup,        Step::AssembleClasses, Step::RttiRows,        Step::AlignParts,
    Step::RttiDeltas,     Step::BytecodeDeltas, Step::ClassDeltas,     Step::LinkCode,        Step::WriteImage,
    Step::WriteDebug,     Step::RttiListing,    Step::CodeListing};

class CompilePipeline : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        MessageLanguage = 1;
        AddSource("tovicframework.tovic");
        AddSource("src/a.b.tovic");
        // A table whose steps record themselves; the image step writes an image that returns 7,
        // the objects listing step opens the listing and writes into it.
        for (int i = 0; i < CompileStepCount; ++i) {
            const Step step = Step(i);
            steps.Set(step, [this, step](KScriptEngine &engine) { Record(step, engine); });
        }
    }

    void AddSource(const std::string &name) {
        dir.Write(name, std::string());
        ASSERT_TRUE(sources.AddFile(UFromBytes(dir.PathOf(name))));
    }

    void Record(Step step, KScriptEngine &engine) {
        log.push_back(step);
        if (step == Step::Declarations) sourcesSelected.push_back(engine.Code->Position.Source);
        if (step == Step::AssembleClasses) rttiBeforePass2 = engine.Codegen->Assembly.Rtti != nullptr;
        if (step == Step::RttiRows) rttiAtRttiPass = engine.Codegen->Assembly.Rtti != nullptr;
        if (step == Step::WriteImage) dir.Write("src/a.b.vm", ImageReturning(7));
        if (step == Step::OpenObjectsListing) dir.Write("src/a.b.objs.disasm", std::string("objects\r\n"));
        if (step == Step::BuiltinClasses) {
            engine.Parse->ParsedType = std::make_unique<KScriptParsedType>();
            namespacesMade = engine.RootNamespace != nullptr && engine.RootNamespace->Members.Count() == 1 &&
                             engine.RootNamespace->Members[0] == engine.InternalNamespace &&
                             Text(engine.RootNamespace->Name) == u"Root" &&
                             Text(engine.InternalNamespace->Name) == u"Internal";
        }
        if (step == failAt && failure) failure(engine);
    }

    void Compile(KScriptEngine &engine) { CompileProgram(engine, &sources, &startNames, steps); }

    std::string RequestOutput(std::optional<int> &result) {
        return CaptureStdout([&] { result = RunCompileRequest(sources, startNames, request, steps); });
    }

    KTempDirectory dir;
    KSources sources;
    KListObjects<UString, int> startNames;
    KAssemblyFile request;
    KCompileSteps steps;
    std::vector<Step> log;
    std::vector<int> sourcesSelected;
    bool namespacesMade = false;
    bool rttiBeforePass2 = true;
    bool rttiAtRttiPass = false;
    Step failAt = Step::ReleaseTypes;
    std::function<void(KScriptEngine &)> failure;
};

TEST_F(CompilePipeline, StepsRunInOrderAndSetTheNamesOfTheCompile) {
    sources.SetOption(KSources::WRITEDISASM | KSources::WRITEDEBUG);
    KEngineWithCodegen engine;
    Compile(engine);
    EXPECT_EQ(log, FullOrder);  // the release walk is not among them: pass 1 was through
    EXPECT_EQ(sourcesSelected, (std::vector<int>{0, 1}));
    EXPECT_TRUE(namespacesMade);
    EXPECT_EQ(engine.RootNamespace, nullptr);
    EXPECT_EQ(engine.InternalNamespace, nullptr);
    EXPECT_FALSE(rttiBeforePass2);
    EXPECT_TRUE(rttiAtRttiPass);
    EXPECT_NE(engine.Codegen->OnDebugPosition, nullptr);
    EXPECT_NE(engine.Codegen->OnDebugStepName, nullptr);
    EXPECT_EQ(engine.Parse, nullptr);  // the parse state went with the compile
    EXPECT_EQ(engine.Codegen->DebugShared.Sources, &sources);
    EXPECT_EQ(engine.Code, &sources.Code());

    const std::string stem = dir.PathOf("src/a.b");
    const KOutputState &output = engine.OutputState;
    EXPECT_EQ(Text(output.OutputDirectory), Text(UFromBytes(dir.PathOf("src/"))));
    EXPECT_EQ(Text(output.OutputBaseName), u"a.b");
    const UString *names[] = {&output.VmFileName, &output.DebugFileName, &output.DisasmFileName,
                              &output.RttiDisasmFileName, &output.ObjsDisasmFileName};
    const char *extensions[] = {".vm", ".vmdbg", ".vm.disasm", ".rtti.disasm", ".objs.disasm"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(*names[i]), Text(UFromBytes(stem + extensions[i])));
    // The listing of a successful compile stays.
    EXPECT_TRUE(dir.Exists("src/a.b.objs.disasm"));

    ASSERT_EQ(startNames.Count(), 2);
    EXPECT_EQ(Text(startNames[0]), u"СтартПрограммы");
    EXPECT_EQ(Text(startNames[1]), u"Startup");
    EXPECT_EQ(engine.StartupNames, &startNames);

    EXPECT_EQ(ThrownText<EKInternalError>([&] { Compile(engine); }), "an engine compiles only once");
}

TEST_F(CompilePipeline, WithoutListingsOrDebugTheirStepsDoNotRun) {
    startNames.Add(UString());
    KEngineWithCodegen engine;
    Compile(engine);
    std::vector<Step> expected = FullOrder;
    std::erase_if(expected, [](Step s) {
        return s == Step::OpenObjectsListing || s == Step::RttiListing || s == Step::CodeListing;
    });
    EXPECT_EQ(log, expected);
    EXPECT_EQ(engine.Codegen->OnDebugPosition, nullptr);
    // One start name, even an empty one, keeps the defaults out.
    ASSERT_EQ(startNames.Count(), 1);
    EXPECT_EQ(startNames[0].Length(), 0);
}

// A failure anywhere ends the compile with that very exception, after one release: the release
// walk runs when pass 1 was not through, the model and the parse objects go, the objects listing
// goes, an image written before the failure stays.
TEST_F(CompilePipeline, FailureAtAnyStepReleasesOnceAndRethrows) {
    sources.SetOption(KSources::WRITEDISASM);
    const auto indexOf = [](Step step) {
        return std::find(FullOrder.begin(), FullOrder.end(), step) - FullOrder.begin();
    };
    const long pass1At = indexOf(Step::CompleteClasses), imageAt = indexOf(Step::WriteImage);
    for (long at = 0; at < long(FullOrder.size()); ++at) {
        if (at > 0 && FullOrder[at] == FullOrder[at - 1]) continue;  // the second declaration step
        SCOPED_TRACE(::testing::Message() << "failure at step " << at);
        for (const char *name : {"src/a.b.vm", "src/a.b.objs.disasm"}) DeleteFileIfExists(UFromBytes(dir.PathOf(name)));
        log.clear();
        failAt = FullOrder[at];
        failure = [](KScriptEngine &) { throw EKInternalError(UString(u"injected")); };
        KEngineWithCodegen engine;
        EXPECT_EQ(ThrownText<EKInternalError>([&] { Compile(engine); }), "injected");
        const long releaseWalks = std::count(log.begin(), log.end(), Step::ReleaseTypes);
        EXPECT_EQ(releaseWalks, at <= pass1At ? 1 : 0);
        EXPECT_EQ(log[log.size() - 1 - releaseWalks], FullOrder[at]);
        EXPECT_EQ(engine.RootNamespace, nullptr);
        EXPECT_EQ(engine.Parse, nullptr);  // the parse state went with the compile
        EXPECT_FALSE(dir.Exists("src/a.b.objs.disasm"));
        EXPECT_EQ(dir.Exists("src/a.b.vm"), at >= imageAt);
        startNames.SetCount(0);
    }
}

// A compile error prints the stored messages in their order and empties the store; the release
// has run before (the objects listing is gone).
TEST_F(CompilePipeline, RequestPrintsStoredDiagnosticsOfACompileError) {
    sources.SetOption(KSources::WRITEDISASM);
    failAt = Step::CompleteClasses;
    failure = [](KScriptEngine &engine) {
        engine.Diagnostics->StoreError(UString(u"X"), {{nullptr, 1, 3, 5}, {nullptr, 1, 3, 6}});
        engine.Diagnostics->StoreInfo(UString(u"Y"), EmptyLexeme);
        KDiagnostics::ThrowParseError();
    };
    dir.Write("src/a.b.objs.disasm", std::string("old"));
    std::optional<int> result;
    EXPECT_EQ(RequestOutput(result), "[Error] a.b.tovic (3, 5): X\n[Info] Y\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(sources.Diagnostics().Count(), 0);
    EXPECT_FALSE(dir.Exists("src/a.b.objs.disasm"));
    EXPECT_EQ(request.FileName.Length(), 0);
}

TEST_F(CompilePipeline, RequestReportsInternalFailures) {
    const struct {
        const char *Name;
        std::function<void(KScriptEngine &)> Failure;
        std::string Out;
    } cases[] = {
        {"internal error", [](KScriptEngine &) { throw EKInternalError(UString(u"boom")); },
         "Internal compiler error: 'boom'\n"},
        {"list error", [](KScriptEngine &) { throw EKListError(UString(u"List invalid index 3")); },
         "Internal compiler error: 'List invalid index 3'\n"},
        {"anything else", [](KScriptEngine &) { throw std::runtime_error("boom"); }, "Internal compiler error\n"},
    };
    sources.SetOption(KSources::RUN);
    failAt = Step::WriteDebug;  // after the image: it stays, and it is not run
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        failure = c.Failure;
        std::optional<int> result;
        EXPECT_EQ(RequestOutput(result), c.Out);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(request.FileName.Length(), 0);
        EXPECT_TRUE(dir.Exists("src/a.b.vm"));
        startNames.SetCount(0);
    }
}

TEST_F(CompilePipeline, RequestAfterSuccessPrintsTheTimeAndNamesTheImageToRun) {
    std::optional<int> result;
    const std::string out = RequestOutput(result);
    EXPECT_TRUE(IsTimeLine(out, "Compile time = ", true)) << out;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request.FileName.Length(), 0);

    sources.SetOption(KSources::NOSHOWTIME);
    startNames.SetCount(0);
    EXPECT_EQ(RequestOutput(result), "");
    EXPECT_EQ(result, 0);

    // With the run option the request names the image the compile wrote, and the driver runs it.
    sources.SetOption(KSources::RUN);
    startNames.SetCount(0);
    EXPECT_EQ(RequestOutput(result), "");
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(Text(request.FileName), Text(UFromBytes(dir.PathOf("src/a.b.vm"))));
    int exitCode = 0;
    EXPECT_EQ(CaptureStdout([&] { exitCode = RunImageRequest(request, UFromBytes(dir.PathOf("tovic")), false); }),
              "[OK] Return code = 7\n");
    EXPECT_EQ(exitCode, 7);
}

}  // namespace
