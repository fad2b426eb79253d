// Paths that superinstruction rows take instead of their instructions' own handlers where a
// sequence of instructions can be run more cheaply as a whole, with exactly the effects of the
// instructions run one by one: the same memory written, the same checks in the same order, IP at
// the instruction that fails or leaves the sequence. The run loop (ExecSequence) looks for each
// shape at every step of a row.
#pragma once

#include <span>

#include "vm/Translator.h"
#include "vm/ops/Families.h"

// ---- Loop and fib, second round ----

// `(int)(a / b)` of two ints as the compiler emits it: E_SLPInt_Divide_SLInt_SLPP, Remove 4,
// E_Remove 4, SLDouble_CastInt_SLP. The division's double is written as the division writes it,
// but the conversion's int comes from the ints (IntQuotientTruncated gives what converting the
// double gives), so it does not wait for the double division and its reload.
TOVIC_ALWAYS_INLINE void DivideIntsAndConvert(KRegs &r, const KRunContext &c) {
    const int32_t divisor = StackI32(r, 1);
    const int32_t dividend = StackI32(r, 2);
    if (TOVIC_UNLIKELY(IsZeroDivisor(divisor))) return Exec<KVMOp::E_SLPInt_Divide_SLInt_SLPP>(r, c);
    WriteAs<double>(r.SP - 16, static_cast<double>(dividend) / divisor);
    Advance<KVMOp::E_SLPInt_Divide_SLInt_SLPP>(r);
    ExecWithLength<KVMOp::Remove>(r, c, 4);
    const uint8_t *const cast = r.IP + kVMOpSize[VMOpByte(KVMOp::E_Remove)];
    ExecWithLength<KVMOp::E_Remove>(r, c, 4);
    if (TOVIC_UNLIKELY(r.IP != cast)) return;  // the route of a pending exception
    // The double now ends at SP; the int goes below it, where the conversion writes.
    WriteAs<int32_t>(r.SP - 12, IntQuotientTruncated(dividend, divisor));
    Advance<KVMOp::SLDouble_CastInt_SLP>(r);
}
// `Remove n` + `E_Remove m` (an operator's operands) with their lengths fixed by the row: one
// check that the stack holds both; when it does not, each runs as its instruction, so the one
// that fails is named.
template <uint32_t n, uint32_t m> TOVIC_ALWAYS_INLINE void RemoveOperandsOnce(KRegs &r, const KRunContext &c) {
    static_assert(n + m < (1u << 16), "one comparison is exact for a small length (Drop)");
    if (TOVIC_UNLIKELY(reinterpret_cast<uintptr_t>(r.SP) - (n + m) < reinterpret_cast<uintptr_t>(c.StackBase))) {
        ExecWithLength<KVMOp::Remove>(r, c, n);  // fails, or falls through to the E_Remove
        return ExecWithLength<KVMOp::E_Remove>(r, c, m);
    }
    r.SP -= n + m;
    Advance<KVMOp::Remove>(r);
    if (r.Exception != 0) return TakeRoute(r, c, KVMOp_E_Remove::ExceptionJump);
    Advance<KVMOp::E_Remove>(r);
}

// A run of steps that only push words (or set DP, which checks nothing): the stack's room for
// the whole run is checked once; when it is short, each step runs as its instruction, so the one
// that finds no room is named. The growth of such a step, or -1 for any other.
constexpr int64_t PushRunGrowth(const KFusedStep &step) {
    switch (step.Op) {
    case KVMOp::BPOff_SetDP:
        return 0;
    case KVMOp::DP_Push:
    case KVMOp::PushInt:
        return 4;
    case KVMOp::PushNulls:
        return step.Length == 4 || step.Length == 8 ? int64_t{step.Length} : -1;
    case KVMOp::DP_PushMem:
        return step.Length == 4 ? 4 : -1;
    default:
        return -1;
    }
}
// A step of a push run once the room is known to be there: the instruction's handler without
// its room check (DP_PushMem still checks its source block first).
template <KFusedStep step> TOVIC_ALWAYS_INLINE void PushWithRoom(KRegs &r, const KRunContext &c) {
    constexpr KVMOp op = step.Op;
    if constexpr (op == KVMOp::BPOff_SetDP) {
        return Exec<op>(r, c);
    } else if constexpr (op == KVMOp::DP_Push) {
        WriteU32(r.SP, r.DP);
    } else if constexpr (op == KVMOp::PushInt) {
        WriteU32(r.SP, TOVIC_OPND_U32(PushInt, Value));
    } else if constexpr (op == KVMOp::PushNulls && step.Length == 4) {
        WriteU32(r.SP, 0);
    } else if constexpr (op == KVMOp::PushNulls && step.Length == 8) {
        WriteAs<uint64_t>(r.SP, 0);
    } else {
        static_assert(op == KVMOp::DP_PushMem && step.Length == 4);
        WriteU32(r.SP, ReadU32(CheckedBlock(c, r.DP, 4)));
    }
    r.SP += PushRunGrowth(step);
    Advance<op>(r);
}

// The shapes, and which of them starts at a row's step.
enum class KFusedShape : uint8_t { None, IntDivisionAndConversion, RemoveOperands, PushRun };
struct KFusedShapeAt {
    KFusedShape Shape = KFusedShape::None;
    size_t Steps = 1;  // the row's steps it takes
};
constexpr KFusedShapeAt FusedShapeAt(std::span<const KFusedStep> steps, size_t at) {
    const auto is = [&](size_t k, KVMOp op, uint32_t length) {
        return at + k < steps.size() && steps[at + k].Op == op && (length == 0 || steps[at + k].Length == length);
    };
    if (is(0, KVMOp::E_SLPInt_Divide_SLInt_SLPP, 0) && is(1, KVMOp::Remove, 4) && is(2, KVMOp::E_Remove, 4) &&
        is(3, KVMOp::SLDouble_CastInt_SLP, 0))
        return {KFusedShape::IntDivisionAndConversion, 4};
    if (is(0, KVMOp::Remove, 0) && steps[at].Length != 0 && is(1, KVMOp::E_Remove, 0) && steps[at + 1].Length != 0)
        return {KFusedShape::RemoveOperands, 2};
    size_t run = 0, pushes = 0;
    while (at + run < steps.size() && PushRunGrowth(steps[at + run]) >= 0) pushes += PushRunGrowth(steps[at + run++]) > 0;
    if (pushes >= 2) return {KFusedShape::PushRun, run};
    return {};
}

// ---- End of loop and fib, second round ----
