// An internal failure of a compile names the place the compile stood at: the declaration, statement
// or expression item being compiled, in the form of the other diagnostics; a failure outside every
// such item (linking, say) adds nothing.
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/CompilePlace.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompileRequest.h"
#include "driver/CompileSteps.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "model/Statements.h"
#include "parser/Sources.h"
#include "support/StdoutCapture.h"
#include "support/TempDirectory.h"
#include "support/UText.h"
#include "vm/AssemblyFile.h"

namespace {

using Step = KCompileStep;

const std::string &FrameworkSource() {
    static const std::string text = [] {
        std::ifstream file(std::string(TOVIC_SOURCE_DIR) + "/framework/tovicframework.tovic", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return text;
}

// The start procedure's return statement stands at (6, 9), its constant 41 at (6, 21).
const char *const Program =
    "class Program\n"
    "{\n"
    "    public static int Startup(string a)\n"
    "    {\n"
    "        int x = 1;\n"
    "        return (x + 41);\n"
    "    }\n"
    "}\n";

// A place in the user source p.tovic (source 1).
KScriptLexeme At(int line, int column) { return {{nullptr, 1, line, column}, {nullptr, 1, line, column + 1}}; }

KScriptObjRoutine *FindStartup(KScriptEngine &engine) {
    for (KScriptNamed *member : engine.RootNamespace->Members) {
        auto *type = dynamic_cast<KScriptClass *>(member);
        if (type == nullptr || Text(type->Name) != u"Program") continue;
        for (const auto &entry : type->StaticRoutines)
            if (entry.Routine != nullptr && Text(entry.Routine->Name) == u"Startup") return entry.Routine;
    }
    return nullptr;
}

// The return statement of the start procedure.
KScriptObjReturn *ReturnStatement(KScriptEngine &engine) {
    KScriptObjRoutine *startup = FindStartup(engine);
    if (startup == nullptr || startup->Body == nullptr) return nullptr;
    for (KScriptObj *statement : startup->Body->Statements)
        if (auto *found = dynamic_cast<KScriptObjReturn *>(statement)) return found;
    return nullptr;
}

class InternalErrorPlace : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        InitKeywordTable();
        sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", FrameworkSource())));
        sources.AddFile(UFromBytes(dir.Write("p.tovic", Program)));
    }
    void TearDown() override { MessageLanguage = 1; }

    // The console of a compile request over `steps` in the language; the exit code must be -1.
    std::string FailedCompile(const KCompileSteps &steps, int language) {
        MessageLanguage = language;
        KListObjects<UString, int> startNames;
        KAssemblyFile request;
        std::optional<int> result;
        const std::string out =
            CaptureStdout([&] { result = RunCompileRequest(sources, startNames, request, steps); });
        EXPECT_EQ(result, -1);
        return out;
    }

    KTempDirectory dir;
    KSources sources;
};

// The compiler's own steps with pass 1 followed by `damage` to the program model it built.
KCompileSteps StepsDamagingTheModel(std::function<void(KScriptEngine &)> damage) {
    KCompileSteps steps = DefaultCompileSteps();
    steps.Set(Step::CompleteClasses, [damage](KScriptEngine &engine) {
        DefaultCompileSteps().Run(Step::CompleteClasses, engine);
        damage(engine);
    });
    return steps;
}

// A failure inside pass 2 names the innermost item the walks were compiling: the expression item,
// or the statement.
TEST_F(InternalErrorPlace, AFailureInPass2NamesTheItemBeingCompiled) {
    const struct {
        const char *Name;
        std::function<void(KScriptEngine &)> Damage;
        const char *English;
        const char *Russian;
    } cases[] = {
        {"expression item",
         [](KScriptEngine &engine) {
             KScriptObjReturn *statement = ReturnStatement(engine);
             ASSERT_NE(statement, nullptr);
             auto *expression = dynamic_cast<KScriptParsedExp *>(statement->Expression.get());
             ASSERT_NE(expression, nullptr);
             for (auto *item = expression->First(); item != nullptr; item = expression->Items.Next(item))
                 if (item->Kind == KScriptParsedExp::ItemInt) item->Kind = -1;  // no item has this kind
         },
         "Internal compiler error: 'Unexpected execution point' p.tovic (6, 21)\n",
         "Внутренняя ошибка компилятора: 'Unexpected execution point' p.tovic (6, 21)\n"},
        {"statement",
         [](KScriptEngine &engine) {
             KScriptObjReturn *statement = ReturnStatement(engine);
             ASSERT_NE(statement, nullptr);
             statement->ObjectKind = -1;  // no statement has this kind
         },
         "Internal compiler error: 'Unexpected execution point' p.tovic (6, 9)\n",
         "Внутренняя ошибка компилятора: 'Unexpected execution point' p.tovic (6, 9)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const KCompileSteps steps = StepsDamagingTheModel(c.Damage);
        EXPECT_EQ(FailedCompile(steps, LanguageEnglish), c.English);
        EXPECT_EQ(FailedCompile(steps, LanguageRussian), c.Russian);
    }
}

// Injected failures: the place is the innermost one open when the failure left it; a range without
// source keeps the enclosing place; a place whose scope ended before is gone; outside every scope
// (linking) nothing is added.
TEST_F(InternalErrorPlace, InjectedFailuresNameTheInnermostOpenPlace) {
    const auto boom = [] { throw EKInternalError(UString(u"boom")); };
    const struct {
        const char *Name;
        Step FailAt;
        std::function<void(KScriptEngine &)> Failure;
        const char *English;
        const char *Russian;
    } cases[] = {
        {"inside an item", Step::AssembleClasses,
         [&](KScriptEngine &engine) {
             const KCompilePlace routine(engine, At(3, 5));
             const KCompilePlace statement(engine, At(12, 5));
             boom();
         },
         "Internal compiler error: 'boom' p.tovic (12, 5)\n",
         "Внутренняя ошибка компилятора: 'boom' p.tovic (12, 5)\n"},
        {"an item without source", Step::AssembleClasses,
         [&](KScriptEngine &engine) {
             const KCompilePlace routine(engine, At(3, 5));
             const KCompilePlace built(engine, EmptyLexeme);
             boom();
         },
         "Internal compiler error: 'boom' p.tovic (3, 5)\n", "Внутренняя ошибка компилятора: 'boom' p.tovic (3, 5)\n"},
        {"after an item", Step::AssembleClasses,
         [&](KScriptEngine &engine) {
             const KCompilePlace routine(engine, At(3, 5));
             { const KCompilePlace statement(engine, At(12, 5)); }
             boom();
         },
         "Internal compiler error: 'boom' p.tovic (3, 5)\n", "Внутренняя ошибка компилятора: 'boom' p.tovic (3, 5)\n"},
        {"linking", Step::LinkCode, [&](KScriptEngine &) { boom(); }, "Internal compiler error: 'boom'\n",
         "Внутренняя ошибка компилятора: 'boom'\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        KCompileSteps steps;
        for (int i = 0; i < CompileStepCount; ++i) steps.Set(Step(i), [](KScriptEngine &) {});
        // A pass that compiled items and ended normally leaves no place behind.
        steps.Set(Step::CompleteClasses, [](KScriptEngine &engine) { const KCompilePlace type(engine, At(1, 7)); });
        steps.Set(c.FailAt, c.Failure);
        EXPECT_EQ(FailedCompile(steps, LanguageEnglish), c.English);
        EXPECT_EQ(FailedCompile(steps, LanguageRussian), c.Russian);
    }
}

}  // namespace
