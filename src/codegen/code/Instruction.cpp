/*
 * Builds one instruction in a fixed buffer, checking every operand write against the opcode table.
 * The constructor stores the opcode, and both setters read it back through OperandAt to learn the
 * operand's type. A rejected write throws before any byte changes.
 */
#include "codegen/code/Instruction.h"

#include <algorithm>

#include "core/Kexceptions.h"
#include "vm/VmMemory.h"

namespace {
constexpr uint32_t LongestFixedInstruction() {
    uint32_t longest = 0;
    for (uint8_t size : kVMOpSize) longest = std::max<uint32_t>(longest, size);
    return longest;
}
// Ties the buffer size to the opcode table: a longer table entry stops the build instead of
// overrunning bytes.
static_assert(LongestFixedInstruction() == KInstruction::MaxLength);
}  // namespace

KInstruction::KInstruction(KVMOp op) : length(kVMOpSize[VMOpByte(op)]) {
    if (length == 0) throw EKUnexpectedExecutionPoint();
    bytes[0] = VMOpByte(op);
}

const KVMOperandInfo &KInstruction::OperandAt(uint32_t offset) const {
    const KVMOpInfo &info = VMOpInfo(Opcode());
    // Only an operand's first byte matches; PushInt's Value starts at 4, so offset 5 throws.
    for (int i = 0; i < info.OperandCount; ++i) {
        if (info.Operands[i].Offset == offset) return info.Operands[i];
    }
    throw EKUnexpectedExecutionPoint();
}

KInstruction &KInstruction::Set(uint32_t offset, int64_t value) {
    const KVMOperandInfo &operand = OperandAt(offset);
    uint8_t *place = bytes + offset;
    switch (operand.Type) {
    case KVMOperandType::I16:
        // Checked before the cast, which would turn 40000 into -25536.
        if (value < INT16_MIN || value > INT16_MAX) throw EKUnexpectedExecutionPoint();
        WriteI16(place, int16_t(value));
        break;
    case KVMOperandType::U16:
        if (value < 0 || value > UINT16_MAX) throw EKUnexpectedExecutionPoint();
        WriteU16(place, uint16_t(value));
        break;
    case KVMOperandType::I32:
    case KVMOperandType::U32:
        // Route operands are stored unsigned but hold signed displacements: any 32-bit pattern.
        if (value < INT32_MIN || value > UINT32_MAX) throw EKUnexpectedExecutionPoint();
        // -1 and 4294967295 both store FF FF FF FF.
        WriteU32(place, uint32_t(value));
        break;
    case KVMOperandType::F64:
        throw EKUnexpectedExecutionPoint();
    }
    return *this;
}

KInstruction &KInstruction::SetDouble(uint32_t offset, double value) {
    // Keeps an eight-byte write off narrower operands.
    if (OperandAt(offset).Type != KVMOperandType::F64) throw EKUnexpectedExecutionPoint();
    WriteF64(bytes + offset, value);
    return *this;
}
