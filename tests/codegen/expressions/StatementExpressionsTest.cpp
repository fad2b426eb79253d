// The entry points of statements and initialisers, and the argument size of a call.
#include "ExpressionTestSupport.h"
#include "codegen/expressions/BuiltExp.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "engine/ScriptEngine.h"
#include "model/Statements.h"
#include "support/UText.h"

namespace {

class StatementExpressionsTest : public ExpressionTest {};

TEST_F(StatementExpressionsTest, CallArgumentsSizeCountsTheDeclaredParametersBySlot) {
    int function = -1, withRef = -1, none = -1;
    const auto body = [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        function = CallArgumentsSize(*FindRoutine(type, u"F"));
        withRef = CallArgumentsSize(*FindRoutine(type, u"G"));
        none = CallArgumentsSize(KScriptLocalVars());
    };
    ASSERT_EQ(Run("struct S { int a; int b; int c; }\n"
                  "class K { int F(int i, double d) { } G(ref S s, int i) { } }",
                  body),
              u"pass 1 done");
    EXPECT_EQ(function, 12);  // result and this do not count
    EXPECT_EQ(withRef, 8);    // a ref parameter is an address
    EXPECT_EQ(none, 0);
}

// A statement whose value is dropped must be an assignment or a call; the works go back to the pool
// whatever happens.
TEST_F(StatementExpressionsTest, StatementExpressionReleasesItsWorks) {
    int top = 0;
    const auto body = [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        KRtStackWind blockRoutes;
        try {
            BuildStatementExpression(&engine, static_cast<KScriptParsedExp *>(Statement(routine, 0)),
                                     StatementExpression, routine->Body, routine, type, blockRoutes);
        } catch (...) {
            top = engine.WorksPool.Top();
            throw;
        }
    };
    EXPECT_EQ(Run("class K { F() {\n    5; } }", body),
              u"(2, 5): Expected assignment, increment, decrement, method call or constructor call");
    EXPECT_EQ(top, -1);
}

// An initialiser is compiled once into a built expression, which is appended wherever it is needed.
TEST_F(StatementExpressionsTest, InitialiserBecomesABuiltExpression) {
    ASSERT_EQ(Run("class K { }", [](KScriptEngine &engine) {
                  auto *parsed = new KScriptParsedExp();
                  parsed->Append<KScriptParsedExp::KSeqItemInt>(EmptyLexeme).Value = 7;
                  KObjectPtrOwner<KScriptObj *> holder(parsed);
                  BuildExpressionToBuiltExp(&engine, &holder, true, nullptr, nullptr, nullptr);
                  ASSERT_EQ(holder->ObjectKind, KScriptObj::KindBuiltExp);
                  auto *built = static_cast<KScriptBuiltExp *>(holder.Get());
                  EXPECT_EQ(Hex(*built->Code), "3D00000007000000");
                  EXPECT_EQ(engine.WorksPool.Top(), -1);
                  // The work gave its buffers away and gets new ones.
                  EXPECT_NE(engine.WorksPool.TakeWork()->Code.get(), built->Code.get());
                  engine.WorksPool.ReleaseAll();
                  // Its constant's push needs no route: nothing is left for the block.
                  EXPECT_EQ(built->Routes->Count(), 0);

                  // Appended twice: the chunk stays as it is, its route records follow it each time.
                  KRtStackWind routes;
                  routes.Append(0, 0, 1);
                  KRtStackWind blockRoutes;
                  AppendBuiltCode(&engine, *built->Code, routes, blockRoutes);
                  AppendBuiltCode(&engine, *built->Code, routes, blockRoutes);
                  EXPECT_EQ(Hex(engine.Assembly.AssemblyCode), "3D000000070000003D00000007000000");
                  ASSERT_EQ(blockRoutes.Count(), 2);
                  EXPECT_EQ(blockRoutes[1].Position, 8);
                  EXPECT_EQ(built->Code->Size(), 8u);

                  // Without deletion the parsed expression is let go, not deleted: its owner keeps it.
                  KScriptParsedExp shared;
                  shared.Append<KScriptParsedExp::KSeqItemInt>(EmptyLexeme).Value = 1;
                  KObjectPtrOwner<KScriptObj *> copy(&shared);
                  BuildExpressionToBuiltExp(&engine, &copy, false, nullptr, nullptr, nullptr);
                  EXPECT_EQ(copy->ObjectKind, KScriptObj::KindBuiltExp);
                  EXPECT_FALSE(shared.IsEmpty());
              }),
              u"pass 1 done");
}

}  // namespace
