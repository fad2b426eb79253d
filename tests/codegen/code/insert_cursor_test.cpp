/*
 * Checks that a cursor tied to an operand's start, access or end position inserts code there and
 * keeps the recorded positions in step. The cursor updates the operand's item itself, so the tests
 * read the positions back from the item after inserting. The inserted instructions are one byte
 * long, which makes each shift easy to count from the 16-byte operand.
 */
#include <gtest/gtest.h>

#include "codegen/code/InsertCursor.h"
#include "core/Kexceptions.h"

namespace {

// An operand whose code is 16 bytes: the head at 0, the field's address at 8, the end at 16.
struct Operand {
    KBuildParsingWork::KEmulatorItem Item;
    KBytecode Code;
    Operand() {
        for (int i = 0; i < 2; ++i) AppendInstruction(Code, nullptr, KInstruction(KVMOp::PushInt));
        Item.StartPosition = 0;
        Item.AccessPosition = 8;
        Item.CodePosition = 16;
    }
};

TEST(InsertCursorTest, CodeGoesToTheFirstNamedPositionAndTheLaterOnesMove) {
    using KOperand = KBuildParsingWork::KEmulatorItem;
    const struct {
        const char *Form;
        KInsertCursor (*Make)(KOperand &);
        int32_t First, Second;  // where the two instructions went
        int32_t Start, Access, End;
    } cases[] = {
        // The head stays: the second instruction goes in front of the first.
        {"start", KInsertCursor::AtStart, 0, 0, 0, 10, 18},
        {"access", KInsertCursor::AtAccess, 8, 9, 0, 10, 18},
        {"end", KInsertCursor::AtEnd, 16, 17, 0, 8, 18},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Form);
        Operand operand;
        KInsertCursor cursor = c.Make(operand.Item);
        // The result is where the instruction was placed. At the access position the first goes to
        // 8 and the second behind it to 9, so access ends at 8 + 2 = 10.
        EXPECT_EQ(cursor.Insert(operand.Code, nullptr, KInstruction(KVMOp::DP_Push)), c.First);
        EXPECT_EQ(cursor.Insert(operand.Code, nullptr, KInstruction(KVMOp::SL_Remove)), c.Second);
        // Read after both insertions: in the start case the second instruction is at 0 and has
        // pushed the first to 1.
        EXPECT_EQ(operand.Code.Block()[c.Second], VMOpByte(KVMOp::SL_Remove));
        EXPECT_EQ(operand.Item.StartPosition, c.Start);
        EXPECT_EQ(operand.Item.AccessPosition, c.Access);
        EXPECT_EQ(operand.Item.CodePosition, c.End);
    }
}

TEST(InsertCursorTest, AnInsertionInFrontOfInsertedCodeMovesThePositionsBehindIt) {
    Operand operand;
    KInsertCursor cursor = KInsertCursor::AtEnd(operand.Item);
    cursor.Insert(operand.Code, nullptr, KInstruction(KVMOp::SL_Remove));
    // The result 17 is the position just behind the new byte at 16. SL_Remove has moved there, and
    // the operand's end goes from 17 to 18.
    EXPECT_EQ(cursor.InsertAt(16, operand.Code, nullptr, KInstruction(KVMOp::DP_Push)), 17);
    EXPECT_EQ(operand.Item.CodePosition, 18);
    EXPECT_EQ(operand.Code.Block()[16], VMOpByte(KVMOp::DP_Push));
    // The code now ends at 18, so 19 is outside it.
    EXPECT_THROW(cursor.InsertAt(19, operand.Code, nullptr, KInstruction(KVMOp::DP_Push)), EKUnexpectedExecutionPoint);
    // A cursor needs at least one position to follow.
    EXPECT_THROW(KInsertCursor(nullptr, nullptr, nullptr), EKUnexpectedExecutionPoint);
}

}  // namespace
