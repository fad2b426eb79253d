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

// ---- Loop and fib, second round ----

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
// double gives), so it does not wait for the double division and its reload.
// kHeld: the row's own earlier steps left the operands on the stack, so their removal needs no check.
template <bool kHeld> TOVIC_ALWAYS_INLINE void DivideIntsAndConvert(KRegs &r, const KRunContext &c) {
    const int32_t divisor = StackI32(r, 1);
    const int32_t dividend = StackI32(r, 2);
    if (TOVIC_UNLIKELY(IsZeroDivisor(divisor))) return Exec<KVMOp::E_SLPInt_Divide_SLInt_SLPP>(r, c);
    const uint8_t *const cast = r.IP + kVMOpSize[VMOpByte(KVMOp::E_SLPInt_Divide_SLInt_SLPP)] +
                                kVMOpSize[VMOpByte(KVMOp::Remove)] + kVMOpSize[VMOpByte(KVMOp::E_Remove)];
    WriteAs<double>(r.SP - 16, static_cast<double>(dividend) / divisor);
    Advance<KVMOp::E_SLPInt_Divide_SLInt_SLPP>(r);
    RemoveOperandsOnce<4, 4, kHeld>(r, c);
    if (TOVIC_UNLIKELY(r.IP != cast)) return;  // the route of a pending exception
    // The double now ends at SP; the int goes below it, where the conversion writes.
    WriteAs<int32_t>(r.SP - 12, IntQuotientTruncated(dividend, divisor));
    Advance<KVMOp::SLDouble_CastInt_SLP>(r);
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

// ---- Loop and fib, third round ----

// What a row's step does to the stack when it falls through (to the row's next step): the bytes
// it pushes (> 0) or removes (< 0), or kUnknownStackEffect.
inline constexpr int64_t kUnknownStackEffect = INT64_MIN;
constexpr int64_t StepStackEffect(const KFusedStep &step) {
    if (PushRunGrowth(step) >= 0) return PushRunGrowth(step);
    switch (step.Op) {
    case KVMOp::Remove:
    case KVMOp::E_Remove:
        return step.Length != 0 ? -int64_t{step.Length} : kUnknownStackEffect;
    case KVMOp::E_SL_Remove:
    case KVMOp::E_SLBoolDrf_FalseJump__Remove:
        return -4;
    // In place, below the top.
    case KVMOp::SLPInt_Add_SLInt_SLPP:
    case KVMOp::SLPInt_Subtract_SLInt_SLPP:
    case KVMOp::SLPInt_Multiply_SLInt_SLPP:
    case KVMOp::SLPInt_CompareE_SLInt_SLPP:
    case KVMOp::SLPInt_CompareNE_SLInt_SLPP:
    case KVMOp::SLPInt_CompareL_SLInt_SLPP:
    case KVMOp::SLPInt_CompareLE_SLInt_SLPP:
    case KVMOp::SLPInt_CompareG_SLInt_SLPP:
    case KVMOp::SLPInt_CompareGE_SLInt_SLPP:
    case KVMOp::E_SLPInt_Divide_SLInt_SLPP:
    case KVMOp::SLDouble_CastInt_SLP:
    case KVMOp::SLInt_Copy_PrevDrf:
    case KVMOp::E_ExceptionJump:
        return 0;
    default:
        return kUnknownStackEffect;
    }
}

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

// Removals that take their route whenever an exception is pending: after one falls through to
// the row's next step with no exception pending, none is pending there (a route to the very next
// instruction, taken, ends the row instead), so the compiler drops the later steps' tests.
constexpr bool RoutesOnPendingException(KVMOp op) {
    return op == KVMOp::E_Remove || op == KVMOp::E_SL_Remove || op == KVMOp::E_SLBoolDrf_FalseJump__Remove ||
           op == KVMOp::E_ExceptionJump;
}

// A removal whose bytes the row's own earlier steps pushed: the instruction's handler without its
// check that the stack holds them.
constexpr bool IsRemovalStep(const KFusedStep &step) {
    const int64_t effect = StepStackEffect(step);
    return effect != kUnknownStackEffect && effect < 0;
}
template <KFusedStep step> TOVIC_ALWAYS_INLINE void RemoveHeld(KRegs &r, const KRunContext &c) {
    constexpr KVMOp op = step.Op;
    r.SP -= static_cast<uint32_t>(-StepStackEffect(step));
    if constexpr (op != KVMOp::Remove) {
        if (r.Exception != 0) return TakeRoute(r, c, RouteOperandAt(op));
    }
    if constexpr (op == KVMOp::E_SLBoolDrf_FalseJump__Remove) {
        if (ReadU32(r.SP) == 0) return Jump(r, c, TOVIC_OPND_I32(E_SLBoolDrf_FalseJump__Remove, ShortJump));
    }
    Advance<op>(r);
}


// Whole statements of the loop's shape run in registers: `x = a op (b op constant);` and
// `x = a - (int)(a / constant) * constant;` as the rows AssignLocalOperationsStatement_* and
// AssignIntRemainderStatement hold them. One by one, every value goes through the stack and is
// read back; here the locals are read once, the results computed in registers, and the stack
// bytes, the variable, DP and IP written as the instructions leave them (the bytes above the
// final SP too). Only where nothing can go otherwise: no exception pending, room for the
// statement's stack bytes, the locals read inside the machine's memory and outside those bytes
// (so that no push changes them before their read), a divisor other than zero. Elsewhere the
// row runs its instructions (StatementInRegisters returns false, having changed nothing).
enum class KStatementShape : uint8_t { None, LocalOperations, IntRemainder };

constexpr bool IsIntArithmetic(KVMOp op) {
    return op == KVMOp::SLPInt_Add_SLInt_SLPP || op == KVMOp::SLPInt_Subtract_SLInt_SLPP ||
           op == KVMOp::SLPInt_Multiply_SLInt_SLPP;
}
template <KVMOp op> TOVIC_ALWAYS_INLINE int32_t IntArithmetic(int32_t a, int32_t b) {
    if constexpr (op == KVMOp::SLPInt_Add_SLInt_SLPP) return IntAdd(a, b);
    if constexpr (op == KVMOp::SLPInt_Subtract_SLInt_SLPP) return IntSubtract(a, b);
    if constexpr (op == KVMOp::SLPInt_Multiply_SLInt_SLPP) return IntMultiply(a, b);
}

// Do the steps follow `pattern` (an int arithmetic operator there stands for any of them)?
template <size_t n>
constexpr bool StepsFollow(std::span<const KFusedStep> steps, const KFusedStep (&pattern)[n]) {
    if (steps.size() != n) return false;
    for (size_t k = 0; k < n; ++k) {
        const bool same = IsIntArithmetic(pattern[k].Op) ? IsIntArithmetic(steps[k].Op) : steps[k].Op == pattern[k].Op;
        if (!same || steps[k].Length != pattern[k].Length) return false;
    }
    return true;
}
constexpr KStatementShape StatementShapeOf(std::span<const KFusedStep> steps) {
    using enum KVMOp;
    constexpr KFusedStep kArithmetic = SLPInt_Add_SLInt_SLPP;
    constexpr KFusedStep kLocalOperations[] = {
        BPOff_SetDP,      DP_Push,         {PushNulls, 4}, BPOff_SetDP,        {DP_PushMem, 4}, {PushNulls, 4},
        BPOff_SetDP,      {DP_PushMem, 4}, PushInt,        kArithmetic,        {Remove, 4},     {E_Remove, 4},
        kArithmetic,      {Remove, 4},     {E_Remove, 4},  SLInt_Copy_PrevDrf, {E_Remove, 4},   E_SL_Remove};
    constexpr KFusedStep kIntRemainder[] = {
        BPOff_SetDP,  DP_Push,        {PushNulls, 4},       BPOff_SetDP,    {DP_PushMem, 4}, {PushNulls, 4},
        {PushNulls, 4}, {PushNulls, 8}, BPOff_SetDP,        {DP_PushMem, 4}, PushInt,        E_SLPInt_Divide_SLInt_SLPP,
        {Remove, 4},  {E_Remove, 4},  SLDouble_CastInt_SLP, {E_Remove, 8},  PushInt,         kArithmetic,
        {Remove, 4},  {E_Remove, 4},  kArithmetic,          {Remove, 4},    {E_Remove, 4},   SLInt_Copy_PrevDrf,
        {E_Remove, 4}, E_SL_Remove};
    if (StepsFollow(steps, kLocalOperations)) return KStatementShape::LocalOperations;
    if (StepsFollow(steps, kIntRemainder)) return KStatementShape::IntRemainder;
    return KStatementShape::None;
}

template <KFusedStep... steps> constexpr bool HasStatementShape() {
    constexpr KFusedStep kSteps[] = {steps...};
    return StatementShapeOf(kSteps) != KStatementShape::None;
}

template <KFusedStep... steps> TOVIC_ALWAYS_INLINE bool StatementInRegisters(KRegs &r, const KRunContext &c) {
    constexpr KFusedStep kSteps[] = {steps...};
    constexpr KStatementShape kShape = StatementShapeOf(kSteps);
    if constexpr (kShape == KStatementShape::None) {
        return false;
    } else {
        // Each step's place in the row, and the row's length in bytes.
        constexpr auto kAt = [] {
            std::array<uint32_t, sizeof...(steps) + 1> at{};
            for (size_t k = 0; k < sizeof...(steps); ++k) at[k + 1] = at[k] + kVMOpSize[VMOpByte(kSteps[k].Op)];
            return at;
        }();
        constexpr uint32_t kDepth = kShape == KStatementShape::LocalOperations ? 24 : 36;  // the stack bytes it writes
        const uint8_t *const ip = r.IP;
        const auto local = [&](size_t k) { return Offset(r.BP, ReadI32(ip + kAt[k] + KVMOp_BPOff_SetDP::BPOff)); };
        const auto constant = [&](size_t k) { return ReadI32(ip + kAt[k] + KVMOp_PushInt::Value); };
        const uint64_t sp = Addr(r.SP);
        const auto readable = [&](uint32_t address) {
            return address <= kCageWindowEnd - 4 && (uint64_t{address} + 4 <= sp || address >= sp + kDepth);
        };
        if (r.Exception != 0 ||
            reinterpret_cast<uintptr_t>(r.SP) + kDepth > reinterpret_cast<uintptr_t>(c.StackLimit))
            return false;
        uint8_t *const top = r.SP;
        const uint32_t target = local(0);
        // The first local read and the result: the words at the statement's start hold them.
        int32_t a = 0, result = 0;
        if constexpr (kShape == KStatementShape::LocalOperations) {
            const uint32_t left = local(3), right = local(6);
            if (!readable(left) || !readable(right)) return false;
            a = Load32(c, left);
            const int32_t b = Load32(c, right), k = constant(8);
            const int32_t inner = IntArithmetic<kSteps[9].Op>(b, k);
            result = IntArithmetic<kSteps[12].Op>(a, inner);
            WriteI32(top + 12, inner);
            WriteI32(top + 16, b);
            WriteI32(top + 20, k);
            r.DP = right;
        } else {
            const uint32_t left = local(3), dividend = local(8);
            const int32_t divisor = constant(10), factor = constant(16);
            if (!readable(left) || !readable(dividend) || IsZeroDivisor(divisor)) return false;
            a = Load32(c, left);
            const int32_t d = Load32(c, dividend);
            const int32_t quotient = IntQuotientTruncated(d, divisor);
            const int32_t product = IntArithmetic<kSteps[17].Op>(quotient, factor);
            result = IntArithmetic<kSteps[20].Op>(a, product);
            WriteI32(top + 12, product);
            WriteI32(top + 16, quotient);
            WriteAs<double>(top + 20, static_cast<double>(d) / divisor);  // the division's double,
            WriteI32(top + 20, factor);                                   // its first half pushed over
            WriteI32(top + 28, d);
            WriteI32(top + 32, divisor);
            r.DP = dividend;
        }
        WriteU32(top, target);
        WriteI32(top + 4, result);
        WriteI32(top + 8, a);
        Store32(c, target, static_cast<uint32_t>(result));  // after every stack byte, as the store runs last
        r.IP += kAt[sizeof...(steps)];
        return true;
    }
}

// ---- End of loop and fib, third round ----
