/*
 * Looks up instruction sizes and operands in the tables that Opcodes.h builds at compile time.
 */
#include "vm/Opcodes.h"

#include <cstring>

#include "vm/VmMemory.h"

uint32_t VMInstructionSize(const uint8_t *ip) {
    const uint8_t op = *ip;
    // The size table holds 0 for CallLibrary, whose length varies with its entries.
    if (op == VMOpByte(KVMOp::CallLibrary)) return ReadU32(ip + KVMOp_CallLibrary::OpSize);
    return kVMOpSize[op];
}

const KVMOperandInfo *FindOperand(KVMOp op, const char *name) {
    const KVMOpInfo &info = VMOpInfo(op);
    for (int i = 0; i < info.OperandCount; ++i) {
        if (std::strcmp(info.Operands[i].Name, name) == 0) return &info.Operands[i];
    }
    return nullptr;
}
