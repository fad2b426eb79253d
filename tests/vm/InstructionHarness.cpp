/*
 * Runs a single bytecode instruction by calling its handler directly. The constructor sets up a
 * fresh cage, a code block and the registers; a test writes operands into the block and pushes
 * values, then Execute puts in the opcode and picks the handler through a switch built from
 * Opcodes.def. Registers other than IP carry over between calls, and so does the stack.
 */
#include "InstructionHarness.h"

#include <cstring>
#include <stdexcept>

#include "ImageBuilder.h"
#include "RunHarness.h"
#include "vm/Cage.h"
#include "vm/ops/Families.h"

namespace {

constexpr uint32_t kCodeBlockSize = 256;

template <typename T> KBytes BytesOf(T value) {
    KBytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// One instruction's handler; the ending instructions have none, the run loop returns at them.
template <KVMOp op> void ExecuteHandler(KRegs &r, const KRunContext &c) {
    // The discarded branch is not instantiated, so the two ending opcodes need no Exec.
    if constexpr (op == KVMOp::NormalExit || op == KVMOp::UnhandledExceptionExit) {
        throw std::logic_error("an ending instruction has no handler: run it through the loop");
    } else {
        Exec<op>(r, c);
    }
}

// Every handler, by opcode byte; an instruction that is never run has none.
void ExecuteOp(KVMOp op, KRegs &r, const KRunContext &c) {
    switch (op) {
#define TOVIC_OP(number, name, ...)                                                                                    \
    case KVMOp::name:                                                                                                  \
        ExecuteHandler<KVMOp::name>(r, c);                                                                             \
        break;
#define TOVIC_OP_NOT_RUN(number, name, ...)                                                                            \
    case KVMOp::name:                                                                                                  \
        throw std::logic_error("an instruction that is never run has no handler");
#include "vm/Opcodes.def"
    }
}

}  // namespace

KBytes IntBytes(int32_t value) { return BytesOf(value); }
KBytes DoubleBytes(double value) { return BytesOf(value); }
KBytes UnitBytes(uint16_t value) { return BytesOf(value); }
KBytes Reserved(uint32_t n) { return KBytes(n, kReservedByte); }

// The first part gets the lowest address: Join({IntBytes(1), IntBytes(2)}), once pushed, has 2 on
// top.
KBytes Join(std::initializer_list<KBytes> parts) {
    KBytes all;
    for (const KBytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

KInstructionHarness::KInstructionHarness() {
    if (!KCage::Reset()) throw std::runtime_error("the cage cannot be reserved");
    env_.emplace();
    codeAddr_ = KCage::PlaceBlock(kCodeBlockSize);
    code_ = KCage::Host(codeAddr_);
    KScriptEnvironment &env = *env_;
    // Image and Code share one address, so a code offset is an image offset here too.
    env.Image = codeAddr_;
    env.ImageSize = kCodeBlockSize;
    env.Code = codeAddr_;
    env.IP = codeAddr_;
    context_ = MakeRunContext(env);
    regs_ = LoadRegs(context_);
}

void KInstructionHarness::Push(const KBytes &bytes) {
    // SP moves up first; the bytes then fill the room just below it.
    Reserve(regs_, context_, bytes.size());
    std::memcpy(regs_.SP - bytes.size(), bytes.data(), bytes.size());
}

KBytes KInstructionHarness::Stack() const { return KBytes(context_.StackBase, regs_.SP); }

// Counted from the opcode byte: straight-line code gives the instruction's length, a taken jump
// its displacement.
int64_t KInstructionHarness::Execute(KVMOp op) {
    code_[0] = VMOpByte(op);
    regs_.IP = code_;
    ExecuteOp(op, regs_, context_);
    return regs_.IP - code_;
}

void EmitReturnWordBelowTop(KImageBuilder &b, uint32_t below, uint32_t locals) {
    b.Op(KVMOp::BPOff_SetDP).I32(kResultSlot);
    b.Op(KVMOp::DP_Push);  // the result slot's address, 4 bytes above the word
    // The pushed address raises SP by 4, hence the extra 4 in both places: with below = 4 and
    // locals = 8 the copy reads SP - 8, and Remove takes 12 bytes, which brings SP back to BP.
    b.Op(KVMOp::SPOff_Copy_SPOffDrf).I32(-static_cast<int32_t>(below) - 4).I32(-4);
    b.Op(KVMOp::Remove).U32(locals + 4);
    b.Op(KVMOp::Return);
}
