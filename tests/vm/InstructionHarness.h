// Executes single instructions through their handlers, on the machine stack of a fresh cage,
// without an image or the run loop: for tables of operand and result cases.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "vm/Environment.h"
#include "vm/Interpreter.h"

using KBytes = std::vector<uint8_t>;

// Little-endian bytes of stack values, to be joined with Join.
KBytes IntBytes(int32_t value);
KBytes DoubleBytes(double value);
KBytes UnitBytes(uint16_t value);
// `n` bytes of the filler that marks a result area nothing has written.
KBytes Reserved(uint32_t n);
KBytes Join(std::initializer_list<KBytes> parts);

inline constexpr uint8_t kReservedByte = 0xEE;

class KImageBuilder;

// Ends a start procedure whose frame holds `locals` bytes above BP: the int `below` bytes under
// the stack top becomes the procedure's result, the locals are removed and it returns. For test
// programs run through the image builder.
void EmitReturnWordBelowTop(KImageBuilder &b, uint32_t below, uint32_t locals);

class KInstructionHarness {
public:
    // Resets the cage (one harness at a time) and builds a machine state whose code block is 256 bytes of the cage.
    KInstructionHarness();

    KScriptEnvironment &Env() { return *env_; }
    const KRunContext &Context() const { return context_; }
    KRegs &Regs() { return regs_; }

    // The instruction's bytes (operands are written here before Execute sets the opcode).
    uint8_t *Code() { return code_; }
    uint32_t CodeAddr() const { return codeAddr_; }

    // Empties the stack (the cage and its heap stay as they are).
    void ClearStack() { regs_.SP = context_.StackBase; }
    // Puts bytes on top of the stack.
    void Push(const KBytes &bytes);
    // The bytes on the stack, from its bottom to SP.
    KBytes Stack() const;

    // Runs one instruction from the code block; returns how far IP moved.
    int64_t Execute(KVMOp op);

private:
    std::optional<KScriptEnvironment> env_;
    KRunContext context_;
    KRegs regs_{};
    uint32_t codeAddr_ = 0;
    uint8_t *code_ = nullptr;
};
