// The entry points of statements and initialisers, and the argument size of a call.
#include "base/ScriptEngine.h"
#include "codegen/calls/CallEmission.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/BuiltExp.h"
#include "codegen/statements/StatementExpressions.h"
#include "expressions/ExpressionTestSupport.h"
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
                                     KValuePurpose::Discarded, routine->Body, routine, type, blockRoutes);
        } catch (...) {
            top = engine.Codegen->WorksPool.Top();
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
                  ASSERT_EQ(holder->ObjectKind, KindBuiltExp);
                  auto *built = static_cast<KScriptBuiltExp *>(holder.Get());
                  EXPECT_EQ(Hex(*built->Code), "3D00000007000000");
                  EXPECT_EQ(engine.Codegen->WorksPool.Top(), -1);
                  // The work gave its buffers away and gets new ones.
                  EXPECT_NE(engine.Codegen->WorksPool.TakeWork()->Code.get(), built->Code.get());
                  engine.Codegen->WorksPool.ReleaseAll();
                  // Its constant's push needs no route: nothing is left for the block.
                  EXPECT_EQ(built->Routes->Count(), 0);

                  // Appended twice: the chunk stays as it is, its route records follow it each time.
                  KRtStackWind routes;
                  routes.Append(0, 0, 1);
                  KRtStackWind blockRoutes;
                  AppendBuiltCode(&engine, *built->Code, routes, blockRoutes);
                  AppendBuiltCode(&engine, *built->Code, routes, blockRoutes);
                  EXPECT_EQ(Hex(engine.Codegen->Assembly.AssemblyCode), "3D000000070000003D00000007000000");
                  ASSERT_EQ(blockRoutes.Count(), 2);
                  EXPECT_EQ(blockRoutes[1].Position, 8);
                  EXPECT_EQ(built->Code->Size(), 8u);

                  // Without deletion the parsed expression is let go, not deleted: its owner keeps it.
                  KScriptParsedExp shared;
                  shared.Append<KScriptParsedExp::KSeqItemInt>(EmptyLexeme).Value = 1;
                  KObjectPtrOwner<KScriptObj *> copy(&shared);
                  BuildExpressionToBuiltExp(&engine, &copy, false, nullptr, nullptr, nullptr);
                  EXPECT_EQ(copy->ObjectKind, KindBuiltExp);
                  EXPECT_FALSE(shared.IsEmpty());
              }),
              u"pass 1 done");
}

}  // namespace

namespace {

class StatementPurposesTest : public ExpressionTest {
protected:
    // Compiles the value of the statement that ends K.F's body (an if statement's condition or a
    // throw statement's object) for `purpose`; keeps the routine code and the block's routes.
    std::u16string Compile(const std::string &source, KValuePurpose purpose) {
        return Run(source, [&](KScriptEngine &engine) {
            KScriptClass *type = FindClass(engine, u"K");
            KScriptObjRoutine *routine = FindRoutine(type, u"F");
            KScriptObj *statement = Statement(routine, -1);
            KScriptObj *expression = statement->ObjectKind == KindIf
                                         ? static_cast<KScriptObjIf *>(statement)->Condition.get()
                                         : static_cast<KScriptObjThrow *>(statement)->Expression.get();
            KRtStackWind routes;
            BuildStatementExpression(&engine, static_cast<KScriptParsedExp *>(expression), purpose, routine->Body,
                                     routine, type, routes);
            code = Hex(engine.Codegen->Assembly.AssemblyCode);
            blockRoutes.assign(routes.begin(), routes.end());
            top = engine.Codegen->WorksPool.Top();
        });
    }

    std::string code;
    std::vector<KRtStackWindItem> blockRoutes;
    int top = 0;
};

// A condition is a bool brought onto the stack; the false jump takes it off and leaves its jump
// and its route to the statement code.
TEST_F(StatementPurposesTest, ConditionEndsWithTheFalseJump) {
    ASSERT_EQ(Compile("class K { F() { bool b; if (b) { } } }", KValuePurpose::Condition), u"pass 1 done");
    ASSERT_GE(code.size(), 24u);
    EXPECT_EQ(code.substr(0, 16), Squeeze("06 00 00 00 00 00 00 00"));
    EXPECT_EQ(code.substr(code.size() - 24), Squeeze("69 00 00 00 00 00 00 00 00 00 00 00"));
    ASSERT_EQ(blockRoutes.size(), 1u);
    EXPECT_EQ(blockRoutes[0].Position, int32_t(code.size() / 2 - 12));
    EXPECT_EQ(blockRoutes[0].RouteOffset, 1);
    EXPECT_EQ(top, -1);
}

// A thrown object stays on the stack for the throw; an exception raised meanwhile lands on a pad
// that releases it, and the normal path jumps over the pad.
TEST_F(StatementPurposesTest, ThrownObjectIsFollowedByItsReleasePad) {
    ASSERT_EQ(Compile("class Boom { }\nclass K { F() { Boom b; throw (b); } }", KValuePurpose::ThrownObject),
              u"pass 1 done");
    const std::string pad = Squeeze("65 00 14 00 52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00");
    ASSERT_GE(code.size(), pad.size());
    // The route operands are patched; the opcodes and the jump stand as written.
    std::string tail = code.substr(code.size() - pad.size());
    tail.replace(10, 8, "00000000").replace(26, 8, "00000000");
    EXPECT_EQ(tail, pad);
    // The pad's release and tail raise with nothing of the expression left: their routes are the block's.
    ASSERT_GE(blockRoutes.size(), 2u);
    EXPECT_EQ(blockRoutes[blockRoutes.size() - 2].Position, int32_t(code.size() - pad.size()) / 2 + 4);
    EXPECT_EQ(blockRoutes.back().Position, int32_t(code.size() - pad.size()) / 2 + 12);
}

// An int count stays on top for the statement's code. An exception raised while it is on the stack
// (in the call after its result slot) lands on the pad, which removes the four bytes and routes the
// exception to the block; the normal path jumps over the pad.
TEST_F(StatementPurposesTest, CountIsFollowedByItsRemovingPad) {
    ASSERT_EQ(Compile("class K { int N() { } F() { if (N()) { } } }", KValuePurpose::IntCount), u"pass 1 done");
    const std::string pad = Squeeze("65 00 0C 00 50 00 00 00 00 00 00 00");
    ASSERT_GE(code.size(), pad.size());
    const int32_t padAt = int32_t(code.size() - pad.size()) / 2;
    EXPECT_EQ(code.substr(code.size() - pad.size()), pad);  // the block patches the pad's route
    // Only the pad's route is left for the block: the call's lands on the pad.
    ASSERT_EQ(blockRoutes.size(), 1u);
    EXPECT_EQ(blockRoutes[0].Position, padAt + 4);
    EXPECT_EQ(blockRoutes[0].RouteOffset, 1);
    EXPECT_EQ(top, -1);
}

TEST_F(StatementPurposesTest, EachPurposeChecksItsValue) {
    struct Case {
        const char *statement;
        KValuePurpose purpose;
        const char16_t *message;
    };
    const Case cases[] = {
        {"if (5) { }", KValuePurpose::Condition,
         u"(2, 29): Для условия необходимо выражение возвращающее логический тип"},
        {"if (M) { }", KValuePurpose::Condition, u"(2, 29): Недопустимое использование имени метода"},
        {"S s; throw (s);", KValuePurpose::ThrownObject,
         u"(2, 37): Для генерации исключения необходим объект класса, а не структуры"},
        {"if (1.5) { }", KValuePurpose::IntCount,
         u"(2, 29): Для счётчика необходимо выражение возвращающее целочисленный тип"},
        {"if (M()) { }", KValuePurpose::IntCount, u"(2, 29): Процедура не возвращает необходимое значение"},
        {"if (5) { }", KValuePurpose::IntCount, u"pass 1 done"},
        // A used value is never dropped: the reader marks every value a statement drops.
        {"if (5) { }", KValuePurpose::Discarded, u"internal error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(
            Compile(std::string("struct S { int a; }\nclass K { M() { } F() { ") + c.statement + " } }", c.purpose),
            c.message);
    }
}

}  // namespace
