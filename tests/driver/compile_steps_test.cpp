// The step table of a compile and the printing of stored diagnostics.
#include <gtest/gtest.h>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompileDiagnostics.h"
#include "driver/CompileSteps.h"
#include "parser/Sources.h"
#include "support/CodegenEngine.h"
#include "support/StdoutCapture.h"
#include "support/TempDirectory.h"
#include "support/UText.h"

namespace {

// A step a test's table left out never returns: it ends the compile naming its step and function.
TEST(CompileSteps, AStepLeftOutEndsTheCompileNamingIt) {
    KCompileSteps steps;
    KEngineWithCodegen engine;
    // Turns both outcomes into one text: the message of the internal error, or "returned" if the
    // step came back, so a single comparison checks that Run threw and what it said.
    const auto leftOut = [&] {
        try {
            steps.Run(KCompileStep::BuiltinClasses, engine);
        } catch (const EKInternalError &error) {
            return Text(error.Message());
        }
        return std::u16string(u"returned");
    };
    const std::u16string failure = u"compile step left out of the table: built-in classes (RegisterBuiltinClasses)";
    EXPECT_EQ(leftOut(), failure);
    int calls = 0;
    steps.Set(KCompileStep::BuiltinClasses, [&calls](KScriptEngine &) { ++calls; });
    steps.Run(KCompileStep::BuiltinClasses, engine);
    EXPECT_EQ(calls, 1);
    // An empty function puts the step back among those left out: Run throws the same text again,
    // and the count staying at 1 shows that the replaced function is gone.
    steps.Set(KCompileStep::BuiltinClasses, nullptr);
    EXPECT_EQ(leftOut(), failure);
    EXPECT_EQ(calls, 1);
}

TEST(CompileSteps, EveryStepHasATextNamingItsFunction) {
    // Goes by number up to CompileStepCount, so a step added within that count is checked with no
    // change here.
    for (int i = 0; i < CompileStepCount; ++i) {
        const std::u16string text = Text(CompileStepText(KCompileStep(i)));
        SCOPED_TRACE(i);
        EXPECT_GT(text.find(u" ("), 0u);
        EXPECT_EQ(text.back(), u')');
    }
    EXPECT_EQ(Text(CompileStepText(KCompileStep::ReleaseTypes)),
              u"release of unresolved types (ForEachClass with ReleaseUnresolvedTypes)");
}

// The order of adding gives the sources their indices, which the lexemes below rely on: 0 is the
// framework, 1 is dir/a.tovic.
class StoredDiagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        for (const char *name : {"tovicframework.tovic", "dir/a.tovic"}) {
            dir.Write(name, std::string());
            ASSERT_TRUE(sources.AddFile(UFromBytes(dir.PathOf(name))));
        }
    }
    // The language is a global and the test leaves it at 0, which would change the messages of
    // later tests in the same process.
    void TearDown() override { MessageLanguage = 1; }

    KTempDirectory dir;
    KSources sources;
};

TEST_F(StoredDiagnostics, PrintInStoredOrderWithPrefixAndPlaceThenEmptyTheStore) {
    // After the pointer come source index, line and column: 1, 3, 5 prints as "a.tovic (3, 5)",
    // without the directory and from the begin position alone.
    const KScriptLexeme at{{nullptr, 1, 3, 5}, {nullptr, 1, 3, 6}};
    const KScriptLexeme inFramework{{nullptr, 0, 12, 1}, {nullptr, 0, 12, 1}};
    KDiagnostics &diagnostics = sources.Diagnostics();
    diagnostics.StoreError(UString(u"X"), at);
    diagnostics.StoreInfo(UString(u"Y"), EmptyLexeme);
    diagnostics.StoreInfo(UString(u"Z"), inFramework);
    // Kind 2 is neither error nor info, so the text prints with no prefix, and the empty lexeme
    // adds no place.
    diagnostics.Store(2, UString(u"no kind"), EmptyLexeme);
    MessageLanguage = 1;
    EXPECT_EQ(CaptureStdout([&] { PrintStoredDiagnostics(sources); }),
              "[Error] a.tovic (3, 5): X\n[Info] Y\n[Info] tovicframework.tovic (12, 1): Z\nno kind\n");
    EXPECT_EQ(diagnostics.Count(), 0);

    diagnostics.StoreError(UString(u"X"), at);
    // Set after the message was stored: the prefix follows the language at the time of printing.
    MessageLanguage = 0;
    EXPECT_EQ(CaptureStdout([&] { PrintStoredDiagnostics(sources); }), "[Ошибка] a.tovic (3, 5): X\n");
}

}  // namespace
