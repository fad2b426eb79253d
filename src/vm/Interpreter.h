// The interpreter's view of a running machine, and how instruction handlers are written.
//
// The run loop (Interpreter.cpp) keeps the hot registers in a small value, KRegs, that it passes
// by reference to handlers inlined into it, so the compiler holds IP, SP, BP, DP and the pending
// exception in host registers. Everything fixed for the run sits in KRunContext.
//
// Adding a family of instructions
// -------------------------------
// 1. Write src/vm/ops/<Family>Ops.h with one handler per opcode:
//
//        #include "vm/Interpreter.h"
//        TOVIC_HANDLER(SLPInt_Add_SLInt_SLPP) {
//          const uint32_t sum = uint32_t(StackI32(r, 3)) + uint32_t(StackI32(r, 1));
//          SetStackI32(r, 3, int32_t(sum));  // SLPP = SLP + SL: an int result 12 bytes below SP
//          Advance<KVMOp::SLPInt_Add_SLInt_SLPP>(r);
//        }
//
//    A handler runs with r.IP at the instruction's first byte and must leave r.IP at the next
//    instruction to run: Advance past it, or Jump, TakeRoute, JumpToAddress, which check that
//    the target lies in the code. The loop does not check IP again: an instruction that runs
//    off the end of the code meets the zero bytes that follow it (opcode 0 is invalid).
//    Keep handlers short; put slow or rare paths into a .cpp of the family as ordinary
//    functions that take the values they need and return the new registers (KRegs by value),
//    so the loop's registers never have their address taken.
// 2. Add the header to src/vm/ops/Families.h.
// 3. Nothing else: the dispatch table comes from Opcodes.def. An opcode that has no handler
//    ends the run with MessageVmInternalError "Instruction is not implemented: <name>".
// A sequence of instructions that runs often becomes one handler (a superinstruction) by a row
// in Superinstructions.def; its handler runs the instructions in registers where they all can
// (src/vm/ops/RegisterRows.h), else it is made from the instructions' own handlers, and from
// the cheaper paths of src/vm/ops/FusedOps.h where a shape of them stands in the row.
//
// Rules for handlers
// - Machine addresses are 32-bit offsets into the cage; compute them in uint32_t (wrapping), so
//   whatever a program computes stays inside the cage. Host(c, a) turns one into a pointer.
// - Every memory access goes through Load32/Store32, ReadAs/WriteAs: values are unaligned.
// - Push with Push32 or Reserve (they check the capacity: MessageStackExhausted) and remove with Drop
//   (it checks that the stack holds what is removed).
// - Fail with the Throw* functions below (or any KException). A failure is reported with the
//   offset of r.IP, so move r.IP only once nothing can fail any more (Advance last).
// - Raise the machine's own exceptions (ExceptionNoObject, ExceptionDivideByZero ...) with
//   r = RaiseMachineException(r, c, KRaisedException::..., <route displacement>).
// - Before calling code that reads or changes the environment (a native call), SaveRegs(r, c);
//   afterwards r = LoadRegs(c).
#pragma once

#include <cstdint>

#include "core/Kstrings.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/ImageFormat.h"
#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

class KHeap;
class KTraceWriter;
enum class KHeapResult : uint8_t;

#define TOVIC_ALWAYS_INLINE inline __attribute__((always_inline))
#define TOVIC_COLD          __attribute__((cold, noinline))
#define TOVIC_LIKELY(x)     __builtin_expect(!!(x), 1)
#define TOVIC_UNLIKELY(x)   __builtin_expect(!!(x), 0)

// The registers the loop keeps in host registers.
struct KRegs {
    uint8_t *IP;         // host address of the instruction being executed
    uint8_t *SP;         // host address of the stack top (first free byte)
    uint32_t BP;         // frame base (machine address)
    uint32_t DP;         // data pointer (machine address)
    uint32_t Exception;  // pending script exception object, 0 when none
};

// What stays fixed for the run.
struct KRunContext {
    uint8_t *Base = nullptr;        // cage base: host address = Base + machine address
    uint8_t *StackBase = nullptr;   // first byte of the machine stack
    uint8_t *StackLimit = nullptr;  // StackBase + capacity: the stack top never passes it
    uint8_t *CodeBegin = nullptr;   // code offset 0
    uint32_t CodeSize = 0;          // IP is valid in [CodeBegin, CodeBegin + CodeSize)
    uint32_t Image = 0;             // machine addresses of the image: [Image, ImageEnd)
    uint32_t ImageEnd = 0;
    KScriptEnvironment *Env = nullptr;
    KHeap *Heap = nullptr;
    // The translated form of the code (Translator.h), indexed by code offset; null: the plain
    // loop runs, dispatching on the opcode bytes.
    const uint16_t *Translated = nullptr;
    // The host address of a stack word's word in the class mirror (Environment.h) less the
    // word's own host address.
    uintptr_t ClassMirrorDistance = 0;
};

// ---- Addresses and memory -----------------------------------------------------------------

TOVIC_ALWAYS_INLINE uint8_t *Host(const KRunContext &c, uint32_t address) { return c.Base + address; }
// The cage base is a multiple of 4 GiB, so a host address's low 32 bits are its machine address.
TOVIC_ALWAYS_INLINE uint32_t Addr(const uint8_t *host) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host));
}
TOVIC_ALWAYS_INLINE int32_t Load32(const KRunContext &c, uint32_t address) { return ReadI32(Host(c, address)); }
TOVIC_ALWAYS_INLINE uint32_t LoadU32(const KRunContext &c, uint32_t address) { return ReadU32(Host(c, address)); }
TOVIC_ALWAYS_INLINE void Store32(const KRunContext &c, uint32_t address, uint32_t value) {
    WriteU32(Host(c, address), value);
}
// address + offset, wrapping in 32 bits.
TOVIC_ALWAYS_INLINE uint32_t Offset(uint32_t address, int32_t offset) {
    return address + static_cast<uint32_t>(offset);
}

// A block of `length` bytes at `address` that a program names: it must lie inside the cage's
// usable window (checked in 64 bits), else MessageVmInternalError. Returns its host address.
[[noreturn]] TOVIC_COLD void ThrowBlockOutside(uint32_t address, uint64_t length);
TOVIC_ALWAYS_INLINE uint8_t *CheckedBlock(const KRunContext &c, uint32_t address, uint64_t length) {
    // address + length > kCageWindowEnd, written so that a constant length makes one comparison.
    if (TOVIC_UNLIKELY(length > kCageWindowEnd || address > kCageWindowEnd - length))
        ThrowBlockOutside(address, length);
    return Host(c, address);
}
// A length that a program keeps in memory (an int): negative is MessageVmInternalError.
[[noreturn]] TOVIC_COLD void ThrowNegativeLength(int32_t length);
TOVIC_ALWAYS_INLINE uint32_t CheckedLength(int32_t length) {
    if (TOVIC_UNLIKELY(length < 0)) ThrowNegativeLength(length);
    return static_cast<uint32_t>(length);
}

// ---- Operands -----------------------------------------------------------------------------

// The operand at byte `at` of the current instruction: Operand<int32_t>(r, KVMOp_Jump::Jump).
template <typename T> TOVIC_ALWAYS_INLINE T Operand(const KRegs &r, uint32_t at) { return ReadAs<T>(r.IP + at); }
// The named operand of the current instruction: TOVIC_OPND_I32(PushInt, Value).
#define TOVIC_OPND_I32(op, field) Operand<int32_t>(r, KVMOp_##op::field)
#define TOVIC_OPND_U32(op, field) Operand<uint32_t>(r, KVMOp_##op::field)
#define TOVIC_OPND_I16(op, field) Operand<int16_t>(r, KVMOp_##op::field)
// The machine address of the current instruction plus a displacement operand (AssemblyOff).
TOVIC_ALWAYS_INLINE uint32_t CodeRelative(const KRegs &r, int32_t displacement) {
    return Offset(Addr(r.IP), displacement);
}

// ---- Control ------------------------------------------------------------------------------

// IP past the current instruction.
template <KVMOp op> TOVIC_ALWAYS_INLINE void Advance(KRegs &r) {
    constexpr uint8_t size = kVMOpSize[VMOpByte(op)];
    static_assert(size != 0, "variable-size instructions advance by their OpSize");
    r.IP += size;
}
// A jump, call, return or route whose target lies outside the code: MessageVmInternalError, reported for
// the instruction that jumps (r.IP has not moved yet).
[[noreturn]] TOVIC_COLD void ThrowOutsideCode(const KRunContext &c, const uint8_t *target);
// Continues at `target`, which must lie in the code.
TOVIC_ALWAYS_INLINE void JumpTo(KRegs &r, const KRunContext &c, uint8_t *target) {
    if (TOVIC_UNLIKELY(static_cast<uintptr_t>(target - c.CodeBegin) >= c.CodeSize)) ThrowOutsideCode(c, target);
    r.IP = target;
}
// IP + displacement, counted from the instruction's first byte (jumps and routes).
TOVIC_ALWAYS_INLINE void Jump(KRegs &r, const KRunContext &c, int32_t displacement) {
    JumpTo(r, c, r.IP + displacement);
}
// Continues at the route of an E_ instruction whose ExceptionJump is at byte `at`.
TOVIC_ALWAYS_INLINE void TakeRoute(KRegs &r, const KRunContext &c, uint32_t at) {
    Jump(r, c, Operand<int32_t>(r, at));
}
// Byte offset of the ExceptionJump of the E_ instruction `op`.
constexpr uint32_t RouteOperandAt(KVMOp op) {
    const KVMOpInfo &info = VMOpInfo(op);
    for (int i = 0; i < info.OperandCount; ++i) {
        if (info.Operands[i].Kind == KVMOperandKind::Route) return info.Operands[i].Offset;
    }
    return 0;
}
// Continues at a machine address read from memory (a return address).
TOVIC_ALWAYS_INLINE void JumpToAddress(KRegs &r, const KRunContext &c, uint32_t address) {
    JumpTo(r, c, Host(c, address));
}

// ---- Failures (each ends the run; the loop adds the instruction's offset) -------------------

// A number in signed decimal, for the machine's messages.
UString DecimalText(int64_t value);

// MessageVmInternalError: "OpOffset=<offset>; <text>".
[[noreturn]] TOVIC_COLD void ThrowInternal(const UString &text);
[[noreturn]] TOVIC_COLD void ThrowInternal(const char16_t *text);
// MessageRuntimeError with MessageStackExhausted's text.
[[noreturn]] TOVIC_COLD void ThrowStackExhausted();
// MessageRuntimeError with the out-of-memory text.
[[noreturn]] TOVIC_COLD void ThrowMachineOutOfMemory();
// MessageVmInternalError: "<what>: <the heap's text for the result>" (a free of something that is not a
// live block ...).
[[noreturn]] TOVIC_COLD void ThrowHeapFault(const char16_t *what, KHeapResult result);

// ---- Stack --------------------------------------------------------------------------------

TOVIC_ALWAYS_INLINE uintptr_t StackUsed(const KRegs &r, const KRunContext &c) {
    return static_cast<uintptr_t>(r.SP - c.StackBase);
}
// A length known when the handler is compiled (a push of a word, a length a superinstruction
// fixes) and below 64 KiB: the stack checks then compare the moved SP with the bound, one
// comparison, which is exact because neither SP + n nor SP - n can wrap (no host memory lies in
// the first 64 KiB).
TOVIC_ALWAYS_INLINE bool SmallConstant(uint64_t n) { return __builtin_constant_p(n) && n < (uint64_t{1} << 16); }
// Makes room for n bytes on top (not cleared).
TOVIC_ALWAYS_INLINE void Reserve(KRegs &r, const KRunContext &c, uint64_t n) {
    const bool exhausted = SmallConstant(n)
                               ? reinterpret_cast<uintptr_t>(r.SP) + n > reinterpret_cast<uintptr_t>(c.StackLimit)
                               : n > static_cast<uintptr_t>(c.StackLimit - r.SP);
    if (TOVIC_UNLIKELY(exhausted)) ThrowStackExhausted();
    r.SP += n;
}
// Removes n bytes from the top; the stack must hold them.
[[noreturn]] TOVIC_COLD void ThrowStackUnderflow(uint64_t n);
TOVIC_ALWAYS_INLINE void Drop(KRegs &r, const KRunContext &c, uint64_t n) {
    const bool under = SmallConstant(n)
                           ? reinterpret_cast<uintptr_t>(r.SP) - n < reinterpret_cast<uintptr_t>(c.StackBase)
                           : n > StackUsed(r, c);
    if (TOVIC_UNLIKELY(under)) ThrowStackUnderflow(n);
    r.SP -= n;
}
// Does the stack hold every byte a run of steps from `sp` reaches, `lowest` (<= 0) to `highest`
// (>= 0) from it? The stack top always lies between the stack's base and its limit (every move of
// SP is checked), so a run that never goes below its start needs no check of the base, and one
// that never goes above it none of the limit.
template <int32_t lowest, int32_t highest>
TOVIC_ALWAYS_INLINE bool StackHoldsRun(const uint8_t *sp, const KRunContext &c) {
    static_assert(lowest <= 0 && highest >= 0 && highest < (1 << 16) && -lowest < (1 << 16),
                  "one comparison is exact (Reserve)");
    return (highest == 0 || reinterpret_cast<uintptr_t>(sp) + highest <= reinterpret_cast<uintptr_t>(c.StackLimit)) &&
           (lowest == 0 || reinterpret_cast<uintptr_t>(sp) + lowest >= reinterpret_cast<uintptr_t>(c.StackBase));
}
// The word k words below the top: 1 is SL, 2 SLP, 3 SLPP.
TOVIC_ALWAYS_INLINE int32_t StackI32(const KRegs &r, int k) { return ReadI32(r.SP - 4 * k); }
TOVIC_ALWAYS_INLINE uint32_t StackU32(const KRegs &r, int k) { return ReadU32(r.SP - 4 * k); }
TOVIC_ALWAYS_INLINE void SetStackI32(const KRegs &r, int k, int32_t v) { WriteI32(r.SP - 4 * k, v); }
TOVIC_ALWAYS_INLINE void SetStackU32(const KRegs &r, int k, uint32_t v) { WriteU32(r.SP - 4 * k, v); }
TOVIC_ALWAYS_INLINE void Push32(KRegs &r, const KRunContext &c, uint32_t v) {
    Reserve(r, c, 4);
    WriteU32(r.SP - 4, v);
}

// The frame pair of a call: pushes [return address, BP] and makes the stack top the new BP.
TOVIC_ALWAYS_INLINE void PushFrame(KRegs &r, const KRunContext &c, uint32_t returnAddress) {
    Reserve(r, c, 8);
    WriteU32(r.SP - 8, returnAddress);
    WriteU32(r.SP - 4, r.BP);
    r.BP = Addr(r.SP);
}

// ---- The machine's own exceptions ----------------------------------------------------------

// The raise protocol: reserves 12 bytes, allocates a zeroed object of the class with count 1
// (DP points at it), pushes [object, IP + routeDisplacement, BP], sets BP to the stack top and
// continues at the class's constructor, whose ReturnThrow makes the object pending and returns
// to the route. Out of memory is MessageRuntimeError.
KRegs RaiseMachineException(KRegs r, const KRunContext &c, KRaisedException e, int32_t routeDisplacement);
// The same with the route taken from the current instruction's ExceptionJump at byte `routeAt`.
TOVIC_ALWAYS_INLINE void RaiseAtRoute(KRegs &r, const KRunContext &c, KRaisedException e, uint32_t routeAt) {
    r = RaiseMachineException(r, c, e, Operand<int32_t>(r, routeAt));
}

// ---- Environment ---------------------------------------------------------------------------

// Writes the registers into the environment (IP, stack used size, BP, DP, pending exception).
// Inline, so that the loop's registers never have their address taken.
TOVIC_ALWAYS_INLINE void SaveRegs(KRegs r, const KRunContext &c) {
    KScriptEnvironment &env = *c.Env;
    env.IP = Addr(r.IP);
    env.Stack.SetUsed(static_cast<uint32_t>(r.SP - c.StackBase));
    env.BP = r.BP;
    env.DP = r.DP;
    env.PendingException = r.Exception;
}
// Reads them back.
TOVIC_ALWAYS_INLINE KRegs LoadRegs(const KRunContext &c) {
    const KScriptEnvironment &env = *c.Env;
    return KRegs{Host(c, env.IP), c.StackBase + env.Stack.Used(), env.BP, env.DP, env.PendingException};
}

// ---- Handlers -----------------------------------------------------------------------------

// The handler of each opcode. There is no general one: a row of the instruction table that the loop
// dispatches without its handler does not build.
template <KVMOp op> void Exec(KRegs &, const KRunContext &) = delete;

#define TOVIC_HANDLER(name)                                                                                            \
    template <> TOVIC_ALWAYS_INLINE void Exec<KVMOp::name>(KRegs & r, [[maybe_unused]] const KRunContext &c)

// The instructions with a Length operand that a superinstruction row may fix: the handler runs
// with `length` for the operand (the translator has seen it in the code). Each such handler is
// written once, as ExecWithLength, and its Exec passes the operand.
template <KVMOp op> void ExecWithLength(KRegs &, const KRunContext &, uint32_t) = delete;
#define TOVIC_LENGTH_HANDLER(name)                                                                                     \
    template <>                                                                                                        \
    TOVIC_ALWAYS_INLINE void ExecWithLength<KVMOp::name>(KRegs & r, [[maybe_unused]] const KRunContext &c,             \
                                                         uint32_t length);                                             \
    TOVIC_HANDLER(name) { ExecWithLength<KVMOp::name>(r, c, TOVIC_OPND_U32(name, Length)); }                           \
    template <>                                                                                                        \
    TOVIC_ALWAYS_INLINE void ExecWithLength<KVMOp::name>(KRegs & r, [[maybe_unused]] const KRunContext &c,             \
                                                         uint32_t length)

// ---- The loop -----------------------------------------------------------------------------

// How a run ended inside the loop.
struct KLoopEnd {
    int Result = -1;
};

// Runs from the environment's registers until an ending instruction; failures throw (the
// environment's IP then names the failing instruction). With a trace writer, one line per
// dispatched instruction is written first, and the plain loop runs, one instruction at a time;
// without one, the translated form runs when the context has it.
KLoopEnd RunLoop(const KRunContext &c, KTraceWriter *trace);

// Fills the run context from an environment whose image is loaded.
KRunContext MakeRunContext(KScriptEnvironment &env);
