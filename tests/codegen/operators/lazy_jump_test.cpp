// The jump of the lazy "&&" and "||" over the right operand: its distance, and a right operand too
// long for its 16 bits.
#include "base/ScriptEngine.h"
#include "calls/CompiledProgramFixture.h"
#include "codegen/operators/ApplyOperator.h"
#include "codegen/operators/OperatorMembers.h"
#include "parser/OperatorTable.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

struct LazyJumpTest : CompiledProgramTest {
    // Applies `op` to two bool values with `filler` one-byte instructions in the right operand's
    // code; gives the error reported (`tooLong`), or "" with the jump distance written.
    std::u16string Apply(KScriptEngine &engine, int op, int filler, int32_t &distance, bool tooLong = false) {
        static const char16_t *const symbols[] = {u"&&", u"||"};
        KScriptParsedType::KSeqItem item{};
        static_cast<KScriptLexeme &>(item) = RangeAt(symbols[op - OpLogicalAnd]);
        item.Kind = KScriptParsedType::ItemOperation;
        KHandOperands hand(engine);
        KScriptClass *boolean = ClassNamed(engine, u"bool");
        hand.Push(KOperand::OperandValue, boolean, {KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, 1)});
        const int32_t lazy = hand.work->Code->End();
        hand.work->Operators.Add({op, lazy, nullptr, &item});
        AppendInstruction(*hand.work->Code, hand.work->Routes.get(), KInstruction(LazyInstruction(op)));
        for (int i = 0; i < filler; ++i) AppendInstruction(*hand.work->Code, nullptr, KInstruction(KVMOp::Nop));
        hand.Push(KOperand::OperandValue, boolean, {KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, 0)});
        std::u16string error;
        if (tooLong)
            error = ReportedError(engine, [&] { ApplyOperator(&engine, hand.work, false, 0, true); });
        else
            ApplyOperator(&engine, hand.work, false, 0, true);
        // Once applied, the result slot lies beneath the left operand, in front of the lazy instruction.
        const uint8_t *bytes = hand.work->Code->Block() + lazy + (tooLong ? 0 : KVMOp_PushNulls::OpLength);
        EXPECT_EQ(bytes[0], uint8_t(LazyInstruction(op)));
        distance = int16_t(bytes[2] | bytes[3] << 8);
        return error;
    }
};

TEST_F(LazyJumpTest, TheJumpSpansTheRightOperandAndItsRelease) {
    WithClasses("class K { }", [&](KScriptEngine &engine) {
        for (int op : {OpLogicalAnd, OpLogicalOr}) {
            int32_t distance = 0;
            // The lazy instruction (4), the right operand (8 + filler), the operator (1), the release (8).
            EXPECT_EQ(Apply(engine, op, 0, distance), u"");
            EXPECT_EQ(distance, 21);
            EXPECT_EQ(Apply(engine, op, 32767 - 21, distance), u"");
            EXPECT_EQ(distance, 32767);
            EXPECT_EQ(Apply(engine, op, 32768 - 21, distance, true),
                      std::u16string(u"Слишком большой объём кода в операнде оператора '") +
                          (op == OpLogicalAnd ? u"&&" : u"||") + u"'");
        }
    });
}

}  // namespace
