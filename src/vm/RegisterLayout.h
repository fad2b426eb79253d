// Which superinstruction rows run in registers (vm/ops/RegisterRows.h), and where each of their
// steps lies in the code and on the stack, for the handlers made from them.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "vm/Translator.h"
#include "vm/ops/InPlaceOperators.h"

// ---- What a step does to the stack ------------------------------------------------------------

// The operand, result and kind of an operator instruction.
enum class KOperatorKind : uint8_t { None, Binary, Unary, Division };
struct KOperatorShape {
    KOperatorKind Kind = KOperatorKind::None;
    uint8_t Left = 0, Right = 0, Result = 0;  // widths in bytes (Right 0 for one operand)
};
constexpr KOperatorShape OperatorShapeOf(KVMOp op) {
    switch (op) {
#define TOVIC_BINARY_SHAPE(name, L, R, T, ...)                                                                         \
    case KVMOp::name:                                                                                                  \
        return {KOperatorKind::Binary, StackWidth<L>(), StackWidth<R>(), StackWidth<T>()};
#define TOVIC_UNARY_SHAPE(name, A, T, ...)                                                                             \
    case KVMOp::name:                                                                                                  \
        return {KOperatorKind::Unary, StackWidth<A>(), 0, StackWidth<T>()};
#define TOVIC_DIVISION_SHAPE(name, L, R)                                                                               \
    case KVMOp::name:                                                                                                  \
        return {KOperatorKind::Division, StackWidth<L>(), StackWidth<R>(), StackWidth<double>()};
        TOVIC_BINARY_OPERATORS(TOVIC_BINARY_SHAPE)
        TOVIC_UNARY_OPERATORS(TOVIC_UNARY_SHAPE)
        TOVIC_DIVISION_OPERATORS(TOVIC_DIVISION_SHAPE)
#undef TOVIC_DIVISION_SHAPE
#undef TOVIC_UNARY_SHAPE
#undef TOVIC_BINARY_SHAPE
    default:
        return {};
    }
}

// The lengths a register step pushes, reads and removes with its Length fixed by the row.
constexpr bool IsValueLength(uint32_t length) { return length == 2 || length == 4 || length == 8; }

// The steps that push an operand, set DP or step a pointer operand by an int (`p + 6`), run alike
// by a row in registers and by an accessor call (RunOperandStep, RegisterRows.h).
constexpr bool IsOperandOp(KVMOp op) {
    using enum KVMOp;
    return op == PushNulls || op == PushInt || op == PushBool || op == PushDouble || op == PushChar ||
           op == BPOff_SetDP || op == BPOffDrfOff_SetDP || op == BPOffDrf_SetDP || op == DPOff_SetDP || op == DP_Push ||
           op == DP_PushMem || op == SLP_SLIntMultiplyOff_SetDP || op == SLP_SLIntMultiplyOff_SLP ||
           op == DPDrf_MemCopy_SLDrfDrf;
}
// The steps whose Length is the width of a value they copy or zero.
constexpr bool CopiesValueOfLength(KVMOp op) {
    return op == KVMOp::PushNulls || op == KVMOp::DP_PushMem || op == KVMOp::DPDrf_MemCopy_SLDrfDrf;
}

// How the register executor (RunRegisterStep, RegisterRows.h) runs each kind of instruction.
enum class KRegisterStepKind : uint8_t {
    None,         // not in registers
    Operand,      // IsOperandOp
    NullChecked,  // DP loaded through a reference that may be null
    Store,        // SLInt_Copy_PrevDrf, SPOff_MemCopy_PrevDrf
    Increment,    // of the int or double at DP
    FalseJump,    // a condition's jump
    Leaves,       // an unconditional jump: the row's last step, unless the row follows it
    LazyLogical,  // `&&` and `||`
    Operator,     // an operator in place (a division stops before a zero divisor)
    Removal,      // only moves SP (its route is never taken: a row that holds one starts only
                  // with no exception pending)
};
constexpr KRegisterStepKind RegisterStepKindOf(KVMOp op) {
    using enum KVMOp;
    using enum KRegisterStepKind;
    if (IsOperandOp(op)) return Operand;
    if (OperatorShapeOf(op).Kind != KOperatorKind::None) return Operator;
    switch (op) {
    case E_DPDrfNN_Off_SetDP:
    case E_DPDrfNN_SetDP:
    case E_DPDrfNN_Push:
        return NullChecked;
    case SLInt_Copy_PrevDrf:
    case SPOff_MemCopy_PrevDrf:
        return Store;
    case DPDrf_IntInc:
    case DPDrf_IntDec:
    case DPDrf_IntAddValue:
    case DPDrf_IntSubtractValue:
    case DPDrf_DoubleInc:
    case DPDrf_DoubleDec:
        return Increment;
    case SLBoolDrf_FalseJump__Remove:
    case E_SLBoolDrf_FalseJump__Remove:
        return FalseJump;
    case Jump:
    case ShortJump:
    case NoExceptionJump:
        return Leaves;
    case LazyLogicalAnd:
    case LazyLogicalOr:
        return LazyLogical;
    case Remove:
    case E_Remove:
    case SL_Remove:
    case E_SL_Remove:
    case RemoveBool:
    case E_RemoveBool:
    case E_ExceptionJump:
        return Removal;
    default:
        return None;
    }
}

// A step's effect on the stack when it falls through (Opcodes.def): the bytes it pushes (> 0) or
// removes (< 0), or kNotInRegisters for a step that does not run here.
inline constexpr int64_t kNotInRegisters = INT64_MIN;
constexpr int64_t RegisterStepEffect(const KFusedStep &step) {
    if (step.HasTail || RegisterStepKindOf(step.Op) == KRegisterStepKind::None) return kNotInRegisters;
    if (CopiesValueOfLength(step.Op) && !IsValueLength(step.Length)) return kNotInRegisters;
    const int64_t effect = StackEffectBytes(step.Op, step.Length);
    return effect == kUnknownStackEffect ? kNotInRegisters : effect;
}

// Does control leave the row at this step whenever it does not stop (an unconditional jump)?
constexpr bool AlwaysLeaves(KVMOp op) { return RegisterStepKindOf(op) == KRegisterStepKind::Leaves; }
// Does the row go on where the step's jump leads (a followed `Jump`, which always jumps;
// `NoExceptionJump` falls through with an exception pending)?
constexpr bool FollowedInRegisters(const KFusedStep &step) { return step.Taken && step.Op == KVMOp::Jump; }
constexpr bool IsLazyLogical(KVMOp op) { return RegisterStepKindOf(op) == KRegisterStepKind::LazyLogical; }

// ---- The layout of a row ----------------------------------------------------------------------

// Where each step of a row lies in the code and on the stack, and whether the row runs in
// registers: every step is of the kinds above, and a jump other than a `&&` or `||` is its last
// unless the row follows it (the steps after it stand where it leads, At counts on from there).
template <size_t n> struct KRegisterLayout {
    bool InRegisters = false;
    std::array<uint32_t, n + 1> At{};  // byte offset of each step from the row's first
    std::array<int32_t, n + 1> Sp{};   // SP before each step, from the row's start
    int32_t Highest = 0, Lowest = 0;   // the stack bytes the row pushes above and removes below its start
    std::array<size_t, n> SkipTo{};    // for a `&&` or `||`: the step its jump lands on, or n past the row
};

// Does a row of these steps run in registers?
constexpr bool StepsRunInRegisters(std::span<const KFusedStep> steps) {
    for (size_t k = 0; k < steps.size(); ++k) {
        if (RegisterStepEffect(steps[k]) == kNotInRegisters ||
            (AlwaysLeaves(steps[k].Op) && k + 1 != steps.size() && !FollowedInRegisters(steps[k])))
            return false;
    }
    return true;
}

template <size_t n> constexpr KRegisterLayout<n> MakeRegisterLayout(const std::array<KFusedStep, n> &steps) {
    KRegisterLayout<n> layout;
    if (!StepsRunInRegisters(steps)) return layout;
    for (size_t k = 0; k < n; ++k) {
        const int64_t effect = RegisterStepEffect(steps[k]);
        layout.At[k + 1] = layout.At[k] + kVMOpSize[VMOpByte(steps[k].Op)];
        layout.Sp[k + 1] = layout.Sp[k] + static_cast<int32_t>(effect);
        layout.Highest = std::max(layout.Highest, layout.Sp[k + 1]);
        layout.Lowest = std::min(layout.Lowest, layout.Sp[k + 1]);
    }
    for (size_t k = 0; k < n; ++k) {
        if (!IsLazyLogical(steps[k].Op)) continue;
        // The right operand ends with its operator (`SLPBool_LogicalAnd` or `..Or`) and the
        // removal of the right operand; the jump lands on the removal of the left one, where
        // the stack is as at the jump.
        const KVMOp logical =
            steps[k].Op == KVMOp::LazyLogicalAnd ? KVMOp::SLPBool_LogicalAnd_SLBool_SLPP : KVMOp::SLPBool_LogicalOr_SLBool_SLPP;
        size_t j = k + 2;
        while (j < n && !(steps[j - 2].Matches(VMOpByte(logical)) && layout.Sp[j] == layout.Sp[k])) ++j;
        layout.SkipTo[k] = std::min(j, n);
    }
    layout.InRegisters = true;
    return layout;
}

