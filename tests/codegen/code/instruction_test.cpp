/*
 * Checks how one instruction is laid out in memory before it goes into a code buffer. The
 * constructor sets the opcode byte and zeroes the rest; Set and SetDouble then write an operand
 * found by its offset and return the instruction, so calls can be chained. The expected arrays pin
 * down operand offsets, widths and little-endian order, and misuse must throw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "codegen/code/Instruction.h"
#include "core/Kexceptions.h"

namespace {

std::vector<uint8_t> BytesOf(const KInstruction &instruction) {
    return {instruction.Bytes(), instruction.Bytes() + instruction.Length()};
}

TEST(InstructionTest, RecordsAreZeroFilledAndWrittenWhole) {
    // The opcode is followed by three zero bytes, and the value 5 fills the four bytes from offset
    // 4.
    EXPECT_EQ(BytesOf(KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, 5)),
              (std::vector<uint8_t>{0x3D, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(BytesOf(KInstruction(KVMOp::E_SLBoolDrf_FalseJump__Remove)),
              (std::vector<uint8_t>{0x69, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Each operand in its own width: a 16-bit jump, an unsigned route holding a negative distance.
    EXPECT_EQ(BytesOf(KInstruction(KVMOp::LazyLogicalAnd).Set(KVMOp_LazyLogicalAnd::Jump, -2)),
              (std::vector<uint8_t>{183, 0, 0xFE, 0xFF}));
    // This operand starts at offset 1, unaligned. Its four bytes are all 0xFF for -1, and the last
    // three bytes stay zero.
    EXPECT_EQ(BytesOf(KInstruction(KVMOp::E_Throw).Set(KVMOp_E_Throw::ExceptionJump, -1)),
              (std::vector<uint8_t>{89, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
    EXPECT_EQ(BytesOf(KInstruction(KVMOp::PushChar).Set(KVMOp_PushChar::Value, 0x0416)),
              (std::vector<uint8_t>{60, 0, 0x16, 0x04}));
    // The operand occupies the last 8 of 16 bytes. 1.0 is 0x3FF0000000000000, so only its two
    // highest bytes, stored last, are nonzero.
    EXPECT_EQ(BytesOf(KInstruction(KVMOp::PushDouble).SetDouble(KVMOp_PushDouble::Value, 1.0)),
              (std::vector<uint8_t>{62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(InstructionTest, MisusedOperandsAreInternalErrors) {
    // No operand at the offset, a value the operand cannot hold, a double into an integer, and
    // the variable-size instruction.
    EXPECT_THROW(KInstruction(KVMOp::PushInt).Set(1, 0), EKUnexpectedExecutionPoint);
    // 40000 exceeds 32767, the largest signed 16-bit distance.
    EXPECT_THROW(KInstruction(KVMOp::ShortJump).Set(KVMOp_ShortJump::ShortJump, 40000), EKUnexpectedExecutionPoint);
    EXPECT_THROW(KInstruction(KVMOp::PushChar).Set(KVMOp_PushChar::Value, -1), EKUnexpectedExecutionPoint);
    EXPECT_THROW(KInstruction(KVMOp::PushInt).SetDouble(KVMOp_PushInt::Value, 1), EKUnexpectedExecutionPoint);
    // The integer setter is refused on a double operand too, so a caller must pick the setter that
    // matches the operand.
    EXPECT_THROW(KInstruction(KVMOp::PushDouble).Set(KVMOp_PushDouble::Value, 1), EKUnexpectedExecutionPoint);
    EXPECT_THROW(KInstruction{KVMOp::CallLibrary}, EKUnexpectedExecutionPoint);
}

// The expected -1 means no route operand. ShortJump gives -1 although it has a jump operand, so a
// jump distance alone does not make a route.
TEST(InstructionTest, RouteOperandOffsets) {
    const struct {
        KVMOp op;
        int32_t offset;
    } cases[] = {{KVMOp::Jump, 4},
                 {KVMOp::E_DPDrfObj_Cast, 8},
                 {KVMOp::E_Throw, 1},
                 {KVMOp::E_PrepareCallEvent, 1},
                 {KVMOp::E_SLPDouble_Divide_SLDouble_SLPP, 1},
                 {KVMOp::PushInt, -1},
                 {KVMOp::ShortJump, -1}};
    for (const auto &c : cases) EXPECT_EQ(RouteOperandOffset(c.op), c.offset) << VMOpInfo(c.op).Name;
}

}  // namespace
