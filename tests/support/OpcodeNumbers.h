// Opcode numbers that tests need, read from the opcode table, so that a new instruction changes no
// test that only needs the range of the instructions or a number the machine refuses.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/Opcodes.h"

// The highest number that has an instruction.
inline uint8_t LastOpcode() {
    int last = kVMOpcodeCount - 1;
    while (last > 0 && !HasInstruction(uint8_t(last))) --last;
    return uint8_t(last);
}

// The invalid opcodes a test tries: every number below the last instruction that has no runnable
// row (0 among them, and the rows kept out of the machine), the first number after the last
// instruction, and the highest number.
inline std::vector<uint8_t> InvalidOpcodeSamples() {
    const int last = LastOpcode();
    std::vector<uint8_t> samples;
    for (int op = 0; op < last; ++op) {
        if (!IsRunnableOpcode(uint8_t(op))) samples.push_back(uint8_t(op));
    }
    if (last + 1 < kVMOpcodeCount) samples.push_back(uint8_t(last + 1));
    if (last + 1 < kVMOpcodeCount - 1) samples.push_back(uint8_t(kVMOpcodeCount - 1));
    return samples;
}
