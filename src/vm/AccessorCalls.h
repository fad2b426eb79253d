// Calls of accessors run in place of the call.
//
// Reading or writing a property or an indexer element calls its accessor: about 27 instructions
// (the result slot, `this` pushed with a count, the arguments, `Call`, the frame, the body, the
// return object thrown and checked, `Return`, the arguments removed, the count released) for
// what is often one field or one element. Where the translator finds a call site of a row of
// AccessorCalls.def whose `Call` (a direct call, never a virtual one) reaches a body of the row,
// the translated form dispatches there to the row's handler (vm/ops/AccessorOps.h), which runs the
// call site's instructions and the body's in one go, without the dispatches between them. The
// same holds for the small static helpers through which programs read text unit by unit (the
// language gives text no indexing): a call of 60 instructions for one unit or one length.
//
// Everything a program can observe stays as the instructions make it: the handler does what
// each instruction does, in their order, to the stack (the bytes the callee's frame leaves above
// the stack top included), DP, the counts, the variables and the pending exception; it stops
// before an instruction that would fail, raise, run a destructor or leave the path (a null
// object, a block outside the machine's memory, a count release that is the last, a return
// object of another class, a frame whose return address was overwritten), and the loop runs that
// instruction's own handler with the machine as the instructions before it left it, so a failure
// names the accessor's own instruction. It runs nothing when an exception is pending at its start
// or the stack lacks the room or the bytes its instructions need: they then run one by one.
//
// Placement: the translator weighs an accessor call like a superinstruction row that takes the
// call site's instructions (the body's are not counted: the call site runs them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vm/Translator.h"
#include "vm/VmMemory.h"

// The rows: KAccessorCall::<name>, numbered after the superinstructions in the dispatch table.
enum class KAccessorCall : uint16_t {
#define TOVIC_ACCESSOR(name, ...) name,
#include "vm/AccessorCalls.def"
};
static_assert(kAccessorCallCount == [] {
    uint32_t n = 0;
#define TOVIC_ACCESSOR(name, ...) ++n;
#include "vm/AccessorCalls.def"
    return n;
}());

constexpr uint16_t AccessorDispatch(KAccessorCall call) {
    return static_cast<uint16_t>(kVMOpcodeCount + kFusedOpCount + static_cast<uint16_t>(call));
}
// The row a dispatch number stands for, when it stands for one.
constexpr bool IsAccessorDispatch(uint16_t entry) {
    return entry >= kVMOpcodeCount + kFusedOpCount && entry < kVMOpcodeCount + kFusedOpCount + kAccessorCallCount;
}
constexpr KAccessorCall AccessorCallOf(uint16_t entry) {
    return static_cast<KAccessorCall>(entry - kVMOpcodeCount - kFusedOpCount);
}

// The name of a row and its instructions, for tests and listings.
const char *AccessorCallName(KAccessorCall call);
std::span<const KFusedStep> AccessorCallSteps(KAccessorCall call);

// Does row `call` start at the walk's instruction starts[i] of `code` (its instruction starts
// in order)? Then the number of the walk's instructions it takes at the call site (the second
// halves of its releases included), else 0.
size_t AccessorCallTakes(KAccessorCall call, const uint8_t *code, uint32_t size, std::span<const uint32_t> starts,
                         size_t i);
// A row that can start with an opcode, and what else must hold for it to start at an instruction:
// the opcode of its second instruction, when that one is at the call site (-1: any), how many of
// the walk's instructions lie before its Call (kNoCall: it holds none) and the opcode of its body's
// first instruction (-1: any), so that most rows are passed over without being matched.
struct KAccessorCandidate {
    static constexpr uint16_t kNoCall = UINT16_MAX;
    KAccessorCall Call{};
    int16_t Next = -1;
    uint16_t CallAt = kNoCall;
    int16_t BodyFirst = -1;

    // `next` is the opcode of the walk's next instruction when it directly follows (else -1).
    bool MayStartAt(const uint8_t *code, uint32_t size, std::span<const uint32_t> starts, size_t i, int next) const {
        if (Next >= 0 && Next != next) return false;
        if (CallAt == kNoCall) return true;
        if (i + CallAt >= starts.size()) return false;
        const uint32_t at = starts[i + CallAt];
        if (code[at] != VMOpByte(KVMOp::Call)) return false;
        if (BodyFirst < 0) return true;
        const int64_t body = int64_t{at} + ReadI32(code + at + KVMOp_Call::AssemblyDelta);
        return body >= 0 && body < size && code[body] == BodyFirst;
    }
};
// The rows that can start with the opcode `op`, in their order.
std::span<const KAccessorCandidate> AccessorCallsStartingWith(uint8_t op);
