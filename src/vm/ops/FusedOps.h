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
// The number of a row's steps a shape takes from `steps[at]` on (0: none starts there).
constexpr size_t IntDivisionAndConversionAt(std::span<const KFusedStep> steps, size_t at) {
    if (steps.size() - at < 4) return 0;
    const bool matches = steps[at].Op == KVMOp::E_SLPInt_Divide_SLInt_SLPP && steps[at + 1].Op == KVMOp::Remove &&
                         steps[at + 1].Length == 4 && steps[at + 2].Op == KVMOp::E_Remove &&
                         steps[at + 2].Length == 4 && steps[at + 3].Op == KVMOp::SLDouble_CastInt_SLP;
    return matches ? 4 : 0;
}

// ---- End of loop and fib, second round ----
