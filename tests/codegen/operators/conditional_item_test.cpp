// The conditional operator "?": its two branches compiled in pooled works and spliced in behind the
// condition, the jumps between them, the routes of exceptions raised in either part, its refusals.
#include <cstdio>

#include "RunHarness.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/statements/StatementExpressions.h"
#include "expressions/ExpressionTestSupport.h"
#include "model/Statements.h"
#include "support/UText.h"
#include "vm/VmMemory.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;

// `b ? 10 : 20` behind the condition's push: ConditionalIf to RemoveBool (36), the bool's routed
// removal, 10, ShortJump to the end (25), the landing pad's routed release of 10, RemoveBool, 20.
const char *const TenOrTwenty = "B9 00 24 00 50 00 00 00 00 00 00 00 3D 00 00 00 0A 00 00 00 65 00 19 00 "
                                "55 00 00 00 00 00 00 00 04 00 00 00 41 3D 00 00 00 14 00 00 00";

class ConditionalItemTest : public ExpressionTest {
protected:
    // Route records as "position:kind" words: +n / -n a delta, R+n / R-n a route, M a mark.
    std::string Routes() const {
        std::string text;
        for (const KRtStackWindItem &record : walk.Routes) {
            char word[32];
            if (record.IsMark())
                std::snprintf(word, sizeof word, "%d:M", record.Position);
            else
                std::snprintf(word, sizeof word, "%d:%s%+d", record.Position, record.HasRoute() ? "R" : "",
                              record.StackDelta);
            text += text.empty() ? word : std::string(" ") + word;
        }
        return text;
    }

    // Compiles the last statement of K.F, resolves its routes and keeps the code bytes; the pool's
    // Top before and after are kept too.
    std::u16string CompileResolved(const std::string &source, std::vector<uint8_t> &bytes, bool discard = false) {
        return Run(source, [&](KScriptEngine &engine) {
            KScriptClass *type = FindClass(engine, u"K");
            KScriptObjRoutine *routine = FindRoutine(type, u"F");
            KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
            topBefore = engine.Codegen->WorksPool.Top();
            auto *expression = static_cast<KScriptParsedExp *>(Statement(routine, -1));
            CompileExpressionItems(&engine, work, expression, expression->First(), routine->Body, routine, type,
                                   FindThisParameter(routine), discard, -1);
            topAfter = engine.Codegen->WorksPool.Top();
            ResolveWindRoutes(*work->Code, *work->Routes);
            bytes.assign(work->Code->Block(), work->Code->Block() + work->Code->Size());
            engine.Codegen->WorksPool.ReleaseAll();
        });
    }

    // Runs compiled expression code that leaves one int: keeps it in static word 1, and the stack
    // depth before and after in words 0 and 2.
    static KRunOutcome RunLeavingInt(const std::vector<uint8_t> &bytes) {
        KTestProgram p;
        KeepDepth(p.b, 0);
        for (uint8_t byte : bytes) p.b.Bytes({byte});
        Keep(p.b, 1);
        KeepDepth(p.b, 2);
        return p.Run();
    }

    int topBefore = -2, topAfter = -2;
};

TEST_F(ConditionalItemTest, BranchesAreSplicedBehindTheCondition) {
    const std::string code = CodeOf("class K { F() { bool b; b ? 10 : 20; } }");
    ASSERT_GT(code.size(), std::string(TenOrTwenty).size());
    EXPECT_EQ(code.substr(code.size() - std::string(TenOrTwenty).size()), TenOrTwenty);

    // After a literal condition the positions start at 8: both branches start from the level after
    // the bool's removal; the pad releases the first result before the false path's bool.
    EXPECT_EQ(CodeOf("class K { F() { true ? 10 : 20; } }"), std::string("40 00 00 00 01 00 00 00 ") + TenOrTwenty);
    EXPECT_EQ(Routes(), "0:+4 12:M 12:R-4 20:+4 32:M 32:R-4 44:+4 44:-4 45:+4");
    ASSERT_EQ(walk.Operands.size(), 1u);
    const Operand &result = walk.Operands[0];
    EXPECT_EQ(result.Kind, Operand::OperandValue);
    EXPECT_EQ(result.StartPosition, 0);
    EXPECT_EQ(result.CodePosition, 53);
    EXPECT_EQ(result.LastDataPointerOp, -1);
    EXPECT_EQ(result.IsValue, 1);
    EXPECT_EQ(result.SourceRange.Begin.Column, 17);  // from the condition
    EXPECT_EQ(result.SourceRange.End.Column, 31);    // to the end of 20
}

TEST_F(ConditionalItemTest, EitherBranchRunsAndTheStackStaysBalanced) {
    for (const bool condition : {true, false}) {
        SCOPED_TRACE(condition);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(CompileResolved(std::string("class K { F() { ") + (condition ? "true" : "false") + " ? 10 : 20; } }",
                                  bytes),
                  u"pass 1 done");
        const KRunOutcome run = RunLeavingInt(bytes);
        EXPECT_EQ(run.Result, 0);
        EXPECT_EQ(run.Static(1), condition ? 10 : 20);
        EXPECT_EQ(run.Static(2), run.Static(0));
    }
}

// The operators of the condition are applied before it is tested; a stacked operator of a looser
// level waits for the conditional's value, as the operand of an operator inside a branch does.
TEST_F(ConditionalItemTest, OperatorsAroundTheConditional) {
    const std::string code = CodeOf("class K { F() { int k; k > 2 ? 10 : 20; } }");
    EXPECT_EQ(code.substr(code.size() - std::string(TenOrTwenty).size()), TenOrTwenty);

    std::vector<uint8_t> bytes;
    ASSERT_EQ(CompileResolved("class K { F() { 1 + (2 > 1 ? 3 + 4 : 5) * 2; } }", bytes), u"pass 1 done");
    EXPECT_EQ(topAfter, topBefore);
    const KRunOutcome run = RunLeavingInt(bytes);
    EXPECT_EQ(run.Static(1), 15);
    EXPECT_EQ(run.Static(2), run.Static(0));
}

// A "?" inside a branch takes and gives back works of its own; the outer one gives back its two
// after it, so the pool is as it was. Every path ends at the right value.
TEST_F(ConditionalItemTest, NestedConditionalsLeaveThePoolAsTheyFoundIt) {
    struct Case {
        const char *expression;
        int32_t value;
    };
    const Case cases[] = {
        {"true ? true ? 1 : 2 : 3", 1},     {"true ? (false ? 1 : 2) : 3", 2},
        {"false ? (true ? 1 : 2) : 3", 3},  {"false ? 1 : true ? 2 : 3", 2},
        {"false ? 1 : false ? 2 : 3", 3},   {"true ? 1 : false ? 2 : 3", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(CompileResolved(std::string("class K { F() { ") + c.expression + "; } }", bytes), u"pass 1 done");
        EXPECT_EQ(topAfter, topBefore);
        const KRunOutcome run = RunLeavingInt(bytes);
        EXPECT_EQ(run.Static(1), c.value);
        EXPECT_EQ(run.Static(2), run.Static(0));
    }
}

// Two null branches push nothing: ConditionalIf over the bool's removal, a bare ShortJump over
// RemoveBool, and the result is a null literal of its own, pushed where it is used, so that it
// stands wherever a plain null does.
TEST_F(ConditionalItemTest, TwoNullBranchesMakeANullLiteral) {
    EXPECT_EQ(CodeOf("class K { F() { true ? null : null; } }"),
              "40 00 00 00 01 00 00 00 B9 00 10 00 50 00 00 00 00 00 00 00 65 00 05 00 41");
    EXPECT_EQ(Routes(), "0:+4 12:M 12:R-4 24:M 24:+4 24:-4");
    bool nullClass = false;
    ASSERT_EQ(Run("class K { F() { false ? (true ? null : null) : null; } }",
                  [&](KScriptEngine &engine) {
                      KScriptClass *type = FindClass(engine, u"K");
                      KScriptObjRoutine *routine = FindRoutine(type, u"F");
                      WalkIn(engine, type, routine, routine->Body, Statement(routine, -1), false);
                      nullClass = walk.Operands.size() == 1 && walk.Operands[0].StaticType == engine.ClassNull;
                  }),
              u"pass 1 done");
    EXPECT_TRUE(nullClass);
    const Operand &result = walk.Operands[0];
    EXPECT_EQ(result.Kind, Operand::OperandConstant);
    EXPECT_EQ(result.StartPosition, 0);
    EXPECT_EQ(result.CodePosition, int32_t(walk.Code.size() + 1) / 3);
    EXPECT_EQ(result.AddressPushed, 0);
    EXPECT_EQ(walk.Code.find("3D 00 00 00 00 00 00 00"), std::string::npos);  // no PushInt 0 anywhere
}

// A null beside a branch of another type is pushed in its own branch and refused with the types.
TEST_F(ConditionalItemTest, ANullBesideAnotherTypeIsRefused) {
    EXPECT_EQ(CodeOf("class K { F() { true ? null : 1; } }"),
              "(1, 22): Оба выражения для исполнения условного оператора '?' должны быть одного типа");
    EXPECT_EQ(CodeOf("class K { F() { object o; true ? o : null; } }"),
              "(1, 32): Оба выражения для исполнения условного оператора '?' должны быть одного типа");
}

// An exception raised in the condition lands on the bool's routed removal; one raised in the first
// branch on the landing pad that releases its result; one in the second branch on what releases the
// conditional's value after it. None runs a branch it does not belong to.
TEST_F(ConditionalItemTest, ExceptionsRouteToTheReleasesOfTheirOwnPath) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(CompileResolved("class K { static bool C() { return (true); } static string G() { return (\"\"); }\n"
                              "          F() { C() ? G() : G(); } }",
                              bytes, true),
              u"pass 1 done");
    // Each call: PushNulls 4, Call, E_ExceptionJump (8 bytes, its route at byte 1).
    std::vector<size_t> checks;
    for (size_t at = 0; at + 8 <= bytes.size(); ++at)
        if (bytes[at] == VMOpByte(KVMOp::E_ExceptionJump) && at >= 8 && bytes[at - 8] == VMOpByte(KVMOp::Call))
            checks.push_back(at);
    ASSERT_EQ(checks.size(), 3u);
    const auto target = [&](size_t at) { return at + size_t(ReadI32(&bytes[at + 1])); };
    const size_t removal = checks[0] + 8 + 4;  // behind ConditionalIf
    EXPECT_EQ(bytes[removal], VMOpByte(KVMOp::E_SL_Remove));
    EXPECT_EQ(target(checks[0]), removal);
    // The first branch's check lands behind the ShortJump that follows it.
    EXPECT_EQ(bytes[checks[1] + 8], VMOpByte(KVMOp::ShortJump));
    EXPECT_EQ(target(checks[1]), checks[1] + 8 + 4);
    // The second branch's lands behind its own code, on the statement's release of the value.
    EXPECT_EQ(target(checks[2]), checks[2] + 8);
}

TEST_F(ConditionalItemTest, Refusals) {
    struct Case {
        const char *statement;
        const char *message;
    };
    const Case cases[] = {
        {"1 ? 2 : 3;", "(1, 35): Для оператора '?' необходимо условие 'логического' типа"},
        {"true ? 1 : 2.5;", "(1, 38): Оба выражения для исполнения условного оператора '?' должны быть одного типа"},
        {"M ? 1 : 2;", "(1, 35): Недопустимое условие для оператора '?' (имя метода)"},
        {"P() ? 1 : 2;",
         "(1, 37): Процедура не возвращает значения, её нельзя использовать как условие для оператора '?'"},
        {"true ? M : 2;",
         "(1, 40): Недопустимо использование имени метода в качестве выражения для исполнения условного оператора "
         "'?'"},
        {"true ? 1 : P();",
         "(1, 44): Процедура не возвращает значения, её нельзя использовать в качестве выражения для исполнения "
         "условного оператора '?'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(CodeOf(std::string("class K { M() { } P() { } F() { ") + c.statement + " } }"), c.message);
    }
}

// A branch whose code a 16-bit jump cannot pass is refused at the "?".
TEST_F(ConditionalItemTest, ABranchTooLongForItsJumpIsRefused) {
    std::string sum = "1";
    for (int i = 0; i < 4000; ++i) sum += " + 1";
    const char *const tooLong = "(1, 27): Слишком большой объём кода в операнде оператора '?'";
    EXPECT_EQ(CodeOf("class K { F() { bool b; b ? " + sum + " : 2; } }"), tooLong);
    EXPECT_EQ(CodeOf("class K { F() { bool b; b ? 1 : " + sum + "; } }"), tooLong);
}

}  // namespace
