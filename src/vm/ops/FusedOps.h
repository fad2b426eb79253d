// Paths that superinstruction rows take instead of their instructions' own handlers where a
// sequence of instructions can be run more cheaply as a whole, with exactly the effects of the
// instructions run one by one: the same memory written, the same checks in the same order, IP at
// the instruction that fails or leaves the sequence. The run loop (ExecSequence) looks for each
// shape at every step of a row.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "vm/Translator.h"
#include "vm/ops/Families.h"

// ---- The shapes: an operator's removals, an int quotient, a run of pushes --------------------

// `Remove n` + `E_Remove m` (an operator's operands) with their lengths fixed by the row: one
// check that the stack holds both; when it does not, each runs as its instruction, so the one
// that fails is named. kHeld: the row's own earlier steps pushed them, so no check is needed.
template <uint32_t n, uint32_t m, bool kHeld = false>
TOVIC_ALWAYS_INLINE void RemoveOperandsOnce(KRegs &r, const KRunContext &c) {
    static_assert(n + m < (1u << 16), "one comparison is exact for a small length (Drop)");
    if (!kHeld &&
        TOVIC_UNLIKELY(reinterpret_cast<uintptr_t>(r.SP) - (n + m) < reinterpret_cast<uintptr_t>(c.StackBase))) {
        ExecWithLength<KVMOp::Remove>(r, c, n);  // fails, or falls through to the E_Remove
        return ExecWithLength<KVMOp::E_Remove>(r, c, m);
    }
    r.SP -= n + m;
    Advance<KVMOp::Remove>(r);
    if (r.Exception != 0) return TakeRoute(r, c, KVMOp_E_Remove::ExceptionJump);
    Advance<KVMOp::E_Remove>(r);
}

// `(int)(a / b)` of two ints as the compiler emits it: E_SLPInt_Divide_SLInt_SLPP, Remove 4,
// E_Remove 4, SLDouble_CastInt_SLP. The division's double is written as the division writes it,
// but the conversion's int comes from the ints (IntQuotientTruncated gives what converting the
// double gives), made before the double (DoubleQuotientAfter), so it waits neither for the double
// division nor for its reload.
// kHeld: the row's own earlier steps left the operands on the stack, so their removal needs no check.
template <bool kHeld> TOVIC_ALWAYS_INLINE void DivideIntsAndConvert(KRegs &r, const KRunContext &c) {
    const int32_t divisor = StackI32(r, 1);
    const int32_t dividend = StackI32(r, 2);
    if (TOVIC_UNLIKELY(IsZeroDivisor(divisor))) return Exec<KVMOp::E_SLPInt_Divide_SLInt_SLPP>(r, c);
    const uint8_t *const cast = r.IP + kVMOpSize[VMOpByte(KVMOp::E_SLPInt_Divide_SLInt_SLPP)] +
                                kVMOpSize[VMOpByte(KVMOp::Remove)] + kVMOpSize[VMOpByte(KVMOp::E_Remove)];
    const int32_t quotient = IntQuotientTruncated(dividend, divisor);
    WriteAs<double>(r.SP - 16, DoubleQuotientAfter(dividend, divisor, quotient));
    Advance<KVMOp::E_SLPInt_Divide_SLInt_SLPP>(r);
    RemoveOperandsOnce<4, 4, kHeld>(r, c);
    if (TOVIC_UNLIKELY(r.IP != cast)) return;  // the route of a pending exception
    // The double now ends at SP; the int goes below it, where the conversion writes.
    WriteAs<int32_t>(r.SP - 12, quotient);
    Advance<KVMOp::SLDouble_CastInt_SLP>(r);
}
// A run of steps that only push words (or set DP, which checks nothing): the stack's room for
// the whole run is checked once; when it is short, each step runs as its instruction, so the one
// that finds no room is named. The growth of such a step (Opcodes.def), or -1 for any other.
constexpr bool PushesWithRoom(const KFusedStep &step) {
    switch (step.Op) {
    case KVMOp::BPOff_SetDP:
    case KVMOp::DP_Push:
    case KVMOp::PushInt:
        return true;
    case KVMOp::PushNulls:
        return step.Length == 4 || step.Length == 8;
    case KVMOp::DP_PushMem:
        return step.Length == 4;
    default:
        return false;
    }
}
constexpr int64_t PushRunGrowth(const KFusedStep &step) {
    return PushesWithRoom(step) ? StackEffectBytes(step.Op, step.Length) : -1;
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

// ---- What the row's steps hold on the stack ------------------------------------------------------

// What a row's step does to the stack when it falls through (to the row's next step), as
// Opcodes.def describes it: the bytes it pushes (> 0) or removes (< 0), or kUnknownStackEffect.
constexpr int64_t StepStackEffect(const KFusedStep &step) { return StackEffectBytes(step.Op, step.Length); }

// The bytes that the row's steps before step k have pushed and not yet removed. The stack
// always holds at least that much when step k starts (it never holds less than nothing), so a
// removal of at most that many cannot find it short and needs no check. A step of unknown effect
// leaves nothing known; a removal of more than is known leaves nothing known.
constexpr uint32_t RowDepthAt(std::span<const KFusedStep> steps, size_t k) {
    int64_t depth = 0;
    for (size_t j = 0; j < k; ++j) {
        const int64_t effect = StepStackEffect(steps[j]);
        depth = effect == kUnknownStackEffect ? 0 : std::max<int64_t>(0, depth + effect);
    }
    return static_cast<uint32_t>(depth);
}

// A removal whose bytes the row's own earlier steps pushed: the instruction's handler without its
// check that the stack holds them. The instructions that only remove bytes (and take their route
// with an exception pending, or their false jump).
constexpr bool IsRemovalStep(const KFusedStep &step) {
    using enum KVMOp;
    const KVMOp op = step.Op;
    const bool removes = op == Remove || op == E_Remove || op == SL_Remove || op == E_SL_Remove || op == RemoveBool ||
                         op == E_RemoveBool || op == E_SLBoolDrf_FalseJump__Remove;
    return removes && !step.HasTail && StepStackEffect(step) != kUnknownStackEffect;
}
template <KFusedStep step> TOVIC_ALWAYS_INLINE void RemoveHeld(KRegs &r, const KRunContext &c) {
    constexpr KVMOp op = step.Op;
    r.SP -= static_cast<uint32_t>(-StepStackEffect(step));
    if constexpr (RoutesOnPendingException(op)) {
        if (r.Exception != 0) return TakeRoute(r, c, RouteOperandAt(op));
    }
    if constexpr (op == KVMOp::E_SLBoolDrf_FalseJump__Remove) {
        if (ReadU32(r.SP) == 0) return Jump(r, c, TOVIC_OPND_I32(E_SLBoolDrf_FalseJump__Remove, ShortJump));
    }
    Advance<op>(r);
}



