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

// A step's effect on the stack when it falls through: the bytes it pushes (> 0) or removes (< 0),
// or kNotInRegisters for a step that does not run here.
inline constexpr int64_t kNotInRegisters = INT64_MIN;
constexpr int64_t RegisterStepEffect(const KFusedStep &step) {
    if (step.HasTail) return kNotInRegisters;
    switch (step.Op) {
    case KVMOp::PushNulls:
    case KVMOp::DP_PushMem:
        return IsValueLength(step.Length) ? int64_t{step.Length} : kNotInRegisters;
    case KVMOp::Remove:
    case KVMOp::E_Remove:
        return step.Length != 0 ? -int64_t{step.Length} : kNotInRegisters;
    case KVMOp::DPDrf_MemCopy_SLDrfDrf:
        return IsValueLength(step.Length) ? 0 : kNotInRegisters;
    case KVMOp::PushInt:
    case KVMOp::PushBool:
    case KVMOp::DP_Push:
    case KVMOp::E_DPDrfNN_Push:
        return 4;
    case KVMOp::PushDouble:
        return 8;
    case KVMOp::PushChar:
        return 2;
    case KVMOp::SL_Remove:
    case KVMOp::E_SL_Remove:
    case KVMOp::RemoveBool:
    case KVMOp::E_RemoveBool:
    case KVMOp::SLBoolDrf_FalseJump__Remove:
    case KVMOp::E_SLBoolDrf_FalseJump__Remove:
        return -4;
    case KVMOp::BPOff_SetDP:
    case KVMOp::BPOffDrfOff_SetDP:
    case KVMOp::BPOffDrf_SetDP:
    case KVMOp::DPOff_SetDP:
    case KVMOp::E_DPDrfNN_Off_SetDP:
    case KVMOp::E_DPDrfNN_SetDP:
    case KVMOp::SLP_SLIntMultiplyOff_SetDP:
    case KVMOp::SLInt_Copy_PrevDrf:
    case KVMOp::SPOff_MemCopy_PrevDrf:
    case KVMOp::DPDrf_IntInc:
    case KVMOp::DPDrf_IntDec:
    case KVMOp::DPDrf_IntAddValue:
    case KVMOp::DPDrf_IntSubtractValue:
    case KVMOp::DPDrf_DoubleInc:
    case KVMOp::DPDrf_DoubleDec:
    case KVMOp::E_ExceptionJump:
    case KVMOp::LazyLogicalAnd:
    case KVMOp::LazyLogicalOr:
    case KVMOp::Jump:
    case KVMOp::ShortJump:
    case KVMOp::NoExceptionJump:
        return 0;
    default:
        return OperatorShapeOf(step.Op).Kind != KOperatorKind::None ? 0 : kNotInRegisters;
    }
}

// Does control leave the row at this step whenever it does not stop (an unconditional jump)?
constexpr bool AlwaysLeaves(KVMOp op) {
    return op == KVMOp::Jump || op == KVMOp::ShortJump || op == KVMOp::NoExceptionJump;
}
constexpr bool IsLazyLogical(KVMOp op) { return op == KVMOp::LazyLogicalAnd || op == KVMOp::LazyLogicalOr; }

// ---- The layout of a row ----------------------------------------------------------------------

// Where each step of a row lies in the code and on the stack, and whether the row runs in
// registers: every step is of the kinds above, and a jump other than a `&&` or `||` is its last.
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
        if (RegisterStepEffect(steps[k]) == kNotInRegisters || (AlwaysLeaves(steps[k].Op) && k + 1 != steps.size()))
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

