#include <gtest/gtest.h>

#include <string>

#include "base/ScriptEngine.h"
#include "parser/OperatorTable.h"

namespace {
std::u16string SymbolOf(const KScriptEngine &engine, int id) { return engine.ExpressionEngine->Operation(id).Symbol; }
}  // namespace

TEST(ScriptEngine, ConstructedAndDestroyedWithoutCompile) {
    KScriptEngine engine;
    const KScriptEngine::KAssembly &assembly = engine.Assembly;
    EXPECT_EQ(assembly.StaticPoolSize, 0);
    EXPECT_EQ(assembly.ObjsSize, 0);
    EXPECT_EQ(assembly.Rtti, nullptr);
    EXPECT_EQ(assembly.Objs, nullptr);
    EXPECT_EQ(engine.Parse, nullptr);
    EXPECT_EQ(engine.OnDebugPosition, nullptr);
    EXPECT_EQ(engine.OnDebugStepName, nullptr);
    EXPECT_EQ(engine.DebugShared.Deferred.Begin.Source, -1);
    EXPECT_EQ(engine.DebugShared.Deferred.Lines.Count(), 0);
    EXPECT_EQ(engine.ClassObject, nullptr);
    EXPECT_EQ(engine.ClassMemory, nullptr);
    // The expression parser adds the room of string constants to the assembly's objects size.
    EXPECT_EQ(engine.ExpressionEngine->ObjectsSize(), &engine.Assembly.ObjsSize);
}

TEST(ScriptEngine, AssemblyPartsMadeDuringCompileAreReleasedWithTheEngine) {
    KScriptEngine engine;
    engine.Assembly.Rtti = std::make_unique<KScriptEngine::KAssembly::KRtti>();
    engine.Assembly.Rtti->Expand(40);
    engine.Assembly.Objs.reset(KStorageDetail::Reallocate(nullptr, 64));
}

TEST(ScriptEngine, OperatorTableRows) {
    KScriptEngine engine;
    const KExpressionEngine &table = *engine.ExpressionEngine;
    ASSERT_EQ(table.RowCount(), 32);
    for (int id = 0; id < 32; ++id) EXPECT_EQ(table.Operation(id).Id, id);
    EXPECT_EQ(SymbolOf(engine, 5), u"||");
    EXPECT_EQ(SymbolOf(engine, 22), u"|");
    EXPECT_EQ(table.Operation(OpCast).Symbol, nullptr);
    EXPECT_GT(table.Operation(OpOpenParen).Level, 99);
    EXPECT_LT(table.Operation(OpCloseParen).Level, 0);
    EXPECT_EQ(int(table.Operation(OpOpenParen).Level), 100);
    EXPECT_EQ(int(table.Operation(OpCloseParen).Level), -1);
    // Twins pair the two readings of one symbol.
    for (int id = 0; id < 32; ++id) {
        const int twin = table.Operation(id).Twin;
        if (twin == OpNone || twin == TokenCallBracket) continue;
        EXPECT_EQ(table.Operation(twin).Twin, id) << id;
        EXPECT_EQ(SymbolOf(engine, twin), SymbolOf(engine, id)) << id;
    }
}
