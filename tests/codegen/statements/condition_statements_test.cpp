// Statements with expressions: the code of an expression is the expression compiler's; these tests
// check what the statements write around it.
#include <gtest/gtest.h>

#include <algorithm>

#include "StatementTestSupport.h"
#include "vm/VmMemory.h"

namespace {

// A procedure with a bool parameter b and an Exception parameter e (parameters keep the body free
// of locals and their release code).
std::string WithParameters(const std::string &body) {
    return "class T { static F(bool b, Exception e) { " + body + " } }";
}

// The 32-bit operand at byte `offset` of the instruction at `position`.
int32_t OperandAt(const Bytes &code, int32_t position, int32_t offset) {
    return ReadI32(code.data() + position + offset);
}

bool IsOpcodeAt(const Bytes &code, int32_t position, KVMOp op) {
    return position >= 0 && position < Size(code) && code[size_t(position)] == VMOpByte(op);
}

constexpr int32_t ConditionEnd = KVMOp_E_SLBoolDrf_FalseJump__Remove::OpLength;
constexpr int32_t FalseJumpOperand = KVMOp_E_SLBoolDrf_FalseJump__Remove::ShortJump;

// The code of the condition `b` in front of its closing false jump (whose exception route leads
// wherever the enclosing list is patched), from an if statement without a then-statement: the
// condition, then a Jump of 8.
Bytes ConditionCode(const KCompiledBody &body) { return Bytes(body.Body.begin(), body.Body.end() - 8 - ConditionEnd); }

// Whether the code begins with the condition of `alone`, then its closing false jump.
bool BeginsWithCondition(const Bytes &code, const KCompiledBody &alone) {
    const Bytes condition = ConditionCode(alone);
    return code.size() >= condition.size() + ConditionEnd &&
           std::equal(condition.begin(), condition.end(), code.begin()) &&
           IsOpcodeAt(code, Size(condition), KVMOp::E_SLBoolDrf_FalseJump__Remove);
}

// if without else: the condition's false jump leads past the Jump that ends the then-statement,
// which leads to the next instruction.
TEST_F(StatementCodeTest, AnIfWithoutElseJumpsPastTheClosingJump) {
    const KCompiledBody body = CompileBody(WithParameters("if (b) ;"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const int32_t end = Size(body.Body);
    const int32_t condition = end - 8 - ConditionEnd;
    ASSERT_TRUE(IsOpcodeAt(body.Body, condition, KVMOp::E_SLBoolDrf_FalseJump__Remove));
    EXPECT_EQ(OperandAt(body.Body, condition, FalseJumpOperand), ConditionEnd + 8);
    ASSERT_TRUE(IsOpcodeAt(body.Body, end - 8, KVMOp::Jump));
    EXPECT_EQ(OperandAt(body.Body, end - 8, KVMOp_Jump::Jump), 8);
}

// if with an empty then-statement and an else part: the false jump leads to the else part's
// first instruction, the Jump over it to the end.
TEST_F(StatementCodeTest, AnElsePartFollowsTheJumpOverIt) {
    const KCompiledBody alone = CompileBody(WithParameters("if (b) ;"));
    const KCompiledBody body = CompileBody(WithParameters("if (b) ; else return;"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const int32_t c = Size(ConditionCode(alone)) + ConditionEnd;
    EXPECT_TRUE(BeginsWithCondition(body.Body, alone));
    EXPECT_EQ(OperandAt(body.Body, c - ConditionEnd, FalseJumpOperand), ConditionEnd + 8);
    EXPECT_EQ(OperandAt(body.Body, c, KVMOp_Jump::Jump), 8 + 16);  // over the return's two instructions
    EXPECT_TRUE(IsOpcodeAt(body.Body, c + 8, KVMOp::AssemblyOff_Push));
    EXPECT_EQ(Size(body.Body), c + 24);
    EXPECT_TRUE(body.HasReturn);
}

// Ten thousand else-if links are compiled in a loop: each link is its condition and its Jump, every
// Jump leads to the end of the whole chain, every false jump to the next link.
TEST_F(StatementCodeTest, AChainOfTenThousandElseIfsCompilesInALoop) {
    constexpr int links = 10000;
    std::string chain = "if (b) ;";
    for (int i = 1; i < links; ++i) chain += " else if (b) ;";
    const KCompiledBody alone = CompileBody(WithParameters("if (b) ;"));
    const KCompiledBody body = CompileBody(WithParameters(chain));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const int32_t link = Size(alone.Body);
    ASSERT_EQ(Size(body.Body), links * link);
    for (int i = 0; i < links; ++i) {
        const int32_t jump = (i + 1) * link - 8;
        ASSERT_EQ(OperandAt(body.Body, jump - ConditionEnd, FalseJumpOperand), ConditionEnd + 8);
        ASSERT_EQ(OperandAt(body.Body, jump, KVMOp_Jump::Jump), links * link - jump);
    }
}

// A loop with a condition: the condition's false jump leads past the backward Jump, which leads to
// the condition's first instruction.
TEST_F(StatementCodeTest, ALoopConditionLeavesTheLoopPastTheBackwardJump) {
    const KCompiledBody alone = CompileBody(WithParameters("if (b) ;"));
    const KCompiledBody body = CompileBody(WithParameters("for (; b; ) ;"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const int32_t c = Size(ConditionCode(alone)) + ConditionEnd;
    ASSERT_EQ(Size(body.Body), c + 8);
    EXPECT_TRUE(BeginsWithCondition(body.Body, alone));
    EXPECT_EQ(OperandAt(body.Body, c - ConditionEnd, FalseJumpOperand), ConditionEnd + 8);
    EXPECT_EQ(OperandAt(body.Body, c, KVMOp_Jump::Jump), -c);
}

// A function's return assigns the result first (the expression's code), then throws the return
// object along the routine's list.
TEST_F(StatementCodeTest, AReturnWithAValueAssignsThenThrows) {
    const KCompiledBody body = CompileBody("class T { static int F() { return (1); } }");
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const int32_t end = Size(body.Body);
    ASSERT_GT(end, 16);
    EXPECT_EQ(
        Bytes(body.Body.end() - 16, body.Body.end()),
        Code({PushPrebuilt(body, body.ReturnObj, end - 16), Op(KVMOp::E_Throw, KVMOp_E_Throw::ExceptionJump, 8)}));
    ASSERT_FALSE(body.Routes.empty());
    EXPECT_EQ(body.Routes.back(), (std::pair<int32_t, int32_t>{end - 8, 1}));
    EXPECT_TRUE(body.HasReturn);
}

// throw (value): the value's code, then E_Throw routed into the enclosing list.
TEST_F(StatementCodeTest, AThrowThrowsTheValueAlongTheEnclosingList) {
    const KCompiledBody body = CompileBody(WithParameters("throw (e);"));
    ASSERT_EQ(body.Outcome, u"pass 1 done");
    const int32_t end = Size(body.Body);
    const int32_t thrower = end - int32_t(KVMOp_E_Throw::OpLength);
    ASSERT_TRUE(IsOpcodeAt(body.Body, thrower, KVMOp::E_Throw));
    ASSERT_FALSE(body.Routes.empty());
    EXPECT_EQ(body.Routes.back(), (std::pair<int32_t, int32_t>{thrower, 1}));
    EXPECT_FALSE(body.HasReturn);
}

}  // namespace
