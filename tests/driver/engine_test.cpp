/*
 * Checks what an engine holds before a compile and what the operator table holds once made. A new
 * engine has no expression engine, so each test that reads operators calls MakeOperatorTable
 * first. The table is then read by operation id, and its rows are checked for their place,
 * symbols, levels and twin links.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "model/ParsedType.h"
#include "parser/OperatorTable.h"
#include "support/CodegenEngine.h"

namespace {
std::u16string SymbolOf(const KScriptEngine &engine, int id) { return engine.ExpressionEngine->Operation(id).Symbol; }
}  // namespace

TEST(ScriptEngine, ConstructedAndDestroyedWithoutCompile) {
    KEngineWithCodegen engine;
    const KAssembly &assembly = engine.Codegen->Assembly;
    EXPECT_EQ(engine.StaticPoolSize, 0);
    EXPECT_EQ(engine.ObjsSize, 0);
    EXPECT_EQ(assembly.Rtti, nullptr);
    EXPECT_EQ(assembly.Objs, nullptr);
    EXPECT_EQ(engine.Parse, nullptr);
    EXPECT_EQ(engine.Codegen->OnDebugPosition, nullptr);
    EXPECT_EQ(engine.Codegen->OnDebugStepName, nullptr);
    // -1 stands for no source here, since 0 is a valid source index.
    EXPECT_EQ(engine.Codegen->DebugShared.Deferred.Begin.Source, -1);
    EXPECT_EQ(engine.Codegen->DebugShared.Deferred.Lines.Count(), 0);
    EXPECT_EQ(engine.ClassObject, nullptr);
    EXPECT_EQ(engine.ClassMemory, nullptr);
    // The engine makes no operator table; the parser's, once made, lends the expression parser the
    // engine's objects size, to which it adds the room of string constants.
    EXPECT_EQ(engine.ExpressionEngine, nullptr);
    MakeOperatorTable(engine);
    // Compares addresses, not values: both must work on the same counter.
    EXPECT_EQ(engine.ExpressionEngine->ObjectsSize(), &engine.ObjsSize);
}

TEST(ScriptEngine, OperatorTableRows) {
    KEngineWithCodegen engine;
    MakeOperatorTable(engine);
    const KExpressionEngine &table = *engine.ExpressionEngine;
    // Stops the test on a wrong count, because the loops below index a row for each id.
    ASSERT_EQ(table.RowCount(), OperationCount);
    for (int id = 0; id < OperationCount; ++id) EXPECT_EQ(table.Operation(id).Id, id);
    EXPECT_EQ(SymbolOf(engine, OpLogicalOr), u"||");
    EXPECT_EQ(SymbolOf(engine, OpBitOr), u"|");
    EXPECT_EQ(table.Operation(OpCast).Symbol, nullptr);
    // Levels need a signed type: in an unsigned one the -1 of the closing parenthesis would read
    // as a large positive number.
    EXPECT_GT(table.Operation(OpOpenParen).Level, 99);
    EXPECT_LT(table.Operation(OpCloseParen).Level, 0);
    EXPECT_EQ(int(table.Operation(OpOpenParen).Level), 100);
    EXPECT_EQ(int(table.Operation(OpCloseParen).Level), -1);
    // Twins pair the two readings of one symbol.
    for (int id = 0; id < OperationCount; ++id) {
        const int twin = table.Operation(id).Twin;
        if (twin == OpNone || twin == TokenCallBracket) continue;
        // The link must lead back: if two rows named the same twin, that twin could return to only
        // one of them and the other would fail.
        EXPECT_EQ(table.Operation(twin).Twin, id) << id;
        EXPECT_EQ(SymbolOf(engine, twin), SymbolOf(engine, id)) << id;
    }
}
