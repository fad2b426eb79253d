// KInstruction: one instruction record as the code generators write it. A record is built
// zero-filled with its opcode at byte 0 and is always written whole, so every byte that no operand
// covers is 0 in the code. Operands are set by their byte offsets from the instruction set
// (`KVMOp_PushInt::Value`); the width is the operand's own, looked up in the opcode table.
//
//   KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, 5)   reads 3D 00 00 00 05 00 00 00
#pragma once

#include <cstdint>

#include "vm/Opcodes.h"

// Byte offset of the route operand of an instruction: the ExceptionJump operand of the E_ family,
// the Jump operand of Jump (the statement code routes loop exits through it); -1 for none.
constexpr int32_t RouteOperandOffset(KVMOp op) {
    if (op == KVMOp::Jump) return int32_t(KVMOp_Jump::Jump);
    const KVMOpInfo &info = VMOpInfo(op);
    for (int i = 0; i < info.OperandCount; ++i) {
        if (info.Operands[i].Kind == KVMOperandKind::Route) return info.Operands[i].Offset;
    }
    return -1;
}

static_assert(RouteOperandOffset(KVMOp::E_Throw) == 1);
static_assert(RouteOperandOffset(KVMOp::E_DPDrfObj_Cast) == 8);
static_assert(RouteOperandOffset(KVMOp::Jump) == 4);

class KInstruction {
public:
    // The longest fixed-size instruction; the variable-size CallLibrary is not built here.
    static constexpr uint32_t MaxLength = 16;

    // A zero-filled record of `op` with its opcode at byte 0. A variable-size opcode throws
    // EKUnexpectedExecutionPoint.
    explicit KInstruction(KVMOp op);

    // Writes the integer operand at byte `offset` in its stored width. An offset where the
    // instruction has no integer operand, or a value the operand cannot hold, throws
    // EKUnexpectedExecutionPoint.
    KInstruction &Set(uint32_t offset, int64_t value);
    // Writes the 64-bit floating operand at byte `offset` (PushDouble's Value).
    KInstruction &SetDouble(uint32_t offset, double value);

    KVMOp Opcode() const noexcept { return KVMOp(bytes[0]); }
    uint32_t Length() const noexcept { return length; }
    const uint8_t *Bytes() const noexcept { return bytes; }

private:
    const KVMOperandInfo &OperandAt(uint32_t offset) const;

    uint8_t bytes[MaxLength] = {};
    uint32_t length = 0;
};
