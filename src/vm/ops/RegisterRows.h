// Superinstruction rows run in registers.
//
// The compiler's code moves every value through the stack: an operator's result slot is pushed
// before its operands, each operand is pushed, the operator writes the slot and the operands are
// removed. Run one by one, each instruction moves SP, checks the room or the bytes it needs, and
// reads back what the one before it wrote. A row whose instructions are all of the kinds below
// runs here instead: the place of every stack byte it touches is known when the handler is
// compiled (the start's SP plus a constant), so the room and the removals are checked once at the
// start, SP is set once at the end, and the compiler keeps the values the row pushes in host
// registers for the instructions that read them. Each instruction still does all it does in the
// plain loop, in the same order: it writes the stack bytes (those above the final stack top too),
// DP, the variables and the jumps as its handler does.
//
// So at every instruction boundary the machine is where the plain loop would have it, and the row
// may stop at any of them: before an instruction that would fail or raise (a block outside the
// machine's memory, a null object, a zero divisor, a jump outside the code), leaving it to its own
// handler with the registers as the instructions before it left them. It runs nothing when an
// exception is pending and one of its steps would take its route on it (a checked removal), or
// when the stack lacks the room for its pushes or the bytes for its removals: the instructions
// then run one by one and fail where they do.
//
// A jump ends the row, but for the jump of `&&` and `||` that skips the right operand to the
// removal of the left one, and for a jump the row follows (a loop's jump back to the test at its
// head): the row goes on from where it leads.
#pragma once

#include <array>
#include <cstring>
#include <span>

#include "vm/RegisterLayout.h"
#include "vm/Translator.h"
#include "vm/ops/FusedOps.h"

// ---- The steps ----------------------------------------------------------------------------------

// A row's run: where it started, and DP as its steps leave it.
struct KRowRun {
    const uint8_t *IP;  // the row's first instruction
    uint8_t *SP;        // the stack top at the start
    uint32_t BP;
    uint32_t DP;
    const uint8_t *Exit = nullptr;  // where a jump that ends the row goes
    int32_t Quotient = 0;           // the int of `(int) (a / b)`, made at the division
};

enum class KRowStep : uint8_t {
    Next,  // done: the next step follows
    Stop,  // not done: its own handler is to run it
    Left,  // done, and jumped out of the row (to KRowRun::Exit)
    Skip,  // a `&&` or `||` skipped its right operand: the row goes on at its SkipTo step
};

TOVIC_ALWAYS_INLINE bool InMachineMemory(uint32_t address, uint32_t length) {
    return length <= kCageWindowEnd && address <= kCageWindowEnd - length;
}
TOVIC_ALWAYS_INLINE bool InCode(const KRunContext &c, const uint8_t *target) {
    return static_cast<uintptr_t>(target - c.CodeBegin) < c.CodeSize;
}

// Where the false jump `op` at `ip` leads.
template <KVMOp op> TOVIC_ALWAYS_INLINE const uint8_t *FalseJumpTarget(const uint8_t *ip) {
    constexpr uint32_t jumpAt = op == KVMOp::SLBoolDrf_FalseJump__Remove ? KVMOp_SLBoolDrf_FalseJump__Remove::ShortJump
                                                                        : KVMOp_E_SLBoolDrf_FalseJump__Remove::ShortJump;
    return ip + ReadI32(ip + jumpAt);
}

// A value of `length` bytes (2, 4 or 8) copied from `from` to `to`.
template <uint32_t length> TOVIC_ALWAYS_INLINE void CopyValue(uint8_t *to, const uint8_t *from) {
    if constexpr (length == 8) {
        WriteAs<uint64_t>(to, ReadAs<uint64_t>(from));
    } else if constexpr (length == 4) {
        WriteU32(to, ReadU32(from));
    } else {
        static_assert(length == 2);
        WriteU16(to, ReadU16(from));
    }
}
TOVIC_ALWAYS_INLINE void CopyValue(uint8_t *to, const uint8_t *from, uint32_t length) {
    if (length == 8) return CopyValue<8>(to, from);
    if (length == 4) return CopyValue<4>(to, from);
    return CopyValue<2>(to, from);
}

// The result of operator `op` on the operands ending at `top`, written below them.
template <KVMOp op> TOVIC_ALWAYS_INLINE void OperateAt(uint8_t *top) {
#define TOVIC_BINARY_CASE(name, L, R, T, expression)                                                                   \
    if constexpr (op == KVMOp::name) {                                                                                 \
        const L a = ReadAs<L>(top - StackWidth<R>() - StackWidth<L>());                                                \
        const R b = ReadAs<R>(top - StackWidth<R>());                                                                  \
        WriteAs<T>(top - StackWidth<R>() - StackWidth<L>() - StackWidth<T>(), (expression));                           \
    }
#define TOVIC_UNARY_CASE(name, A, T, expression)                                                                       \
    if constexpr (op == KVMOp::name) {                                                                                 \
        const A a = ReadAs<A>(top - StackWidth<A>());                                                                  \
        WriteAs<T>(top - StackWidth<A>() - StackWidth<T>(), (expression));                                             \
    }
    TOVIC_BINARY_OPERATORS(TOVIC_BINARY_CASE)
    TOVIC_UNARY_OPERATORS(TOVIC_UNARY_CASE)
#undef TOVIC_UNARY_CASE
#undef TOVIC_BINARY_CASE
}
// A division's divisor, and its quotient.
template <KVMOp op> TOVIC_ALWAYS_INLINE bool DivisorIsZeroAt(const uint8_t *top) {
#define TOVIC_DIVISION_CASE(name, L, R)                                                                                \
    if constexpr (op == KVMOp::name) return IsZeroDivisor(ReadAs<R>(top - StackWidth<R>()));
    TOVIC_DIVISION_OPERATORS(TOVIC_DIVISION_CASE)
#undef TOVIC_DIVISION_CASE
    return false;
}
template <KVMOp op> TOVIC_ALWAYS_INLINE void DivideAt(uint8_t *top) {
#define TOVIC_DIVISION_CASE(name, L, R)                                                                                \
    if constexpr (op == KVMOp::name) {                                                                                 \
        const L a = ReadAs<L>(top - StackWidth<R>() - StackWidth<L>());                                                \
        const R b = ReadAs<R>(top - StackWidth<R>());                                                                  \
        WriteAs<double>(top - StackWidth<R>() - StackWidth<L>() - StackWidth<double>(), static_cast<double>(a) / b);   \
    }
    TOVIC_DIVISION_OPERATORS(TOVIC_DIVISION_CASE)
#undef TOVIC_DIVISION_CASE
}

// The instruction of family `family` that the code holds at `ip`, on the operands ending at `top`.
// The translator placed the row only where one of them stands; the last is taken for any other.
template <KOperatorFamily family, size_t k = 0> TOVIC_ALWAYS_INLINE void OperateFamilyAt(uint8_t op, uint8_t *top) {
    constexpr auto &kMembers = KFamilyMembers<family>::Ops;
    if constexpr (k + 1 == std::size(kMembers)) {
        OperateAt<kMembers[k]>(top);
    } else {
        if (op == VMOpByte(kMembers[k])) return OperateAt<kMembers[k]>(top);
        OperateFamilyAt<family, k + 1>(op, top);
    }
}

// `++`, `--`, `+= constant` or `-= constant` of the int or double at DP (the instruction `op` at `ip`).
template <KVMOp op> TOVIC_ALWAYS_INLINE void IncrementAtDP(const uint8_t *ip, uint32_t dp, const KRunContext &c) {
    uint8_t *variable = Host(c, dp);
    if constexpr (op == KVMOp::DPDrf_DoubleInc || op == KVMOp::DPDrf_DoubleDec) {
        WriteF64(variable, ReadF64(variable) + (op == KVMOp::DPDrf_DoubleInc ? 1.0 : -1.0));
    } else {
        int32_t amount = 1;
        if constexpr (op == KVMOp::DPDrf_IntDec) amount = -1;
        if constexpr (op == KVMOp::DPDrf_IntAddValue) amount = ReadI32(ip + KVMOp_DPDrf_IntAddValue::Value);
        if constexpr (op == KVMOp::DPDrf_IntSubtractValue)
            amount = IntNegate(ReadI32(ip + KVMOp_DPDrf_IntSubtractValue::Value));
        WriteI32(variable, IntAdd(ReadI32(variable), amount));
    }
}

// The steps that push an operand or set DP (IsOperandOp) and the operators of a family, run alike
// by a row in registers and by an accessor call (AccessorOps.h): `ip` is the instruction, `top` the
// stack top before it. False where the instruction would fail, which its own handler is then to run.
template <KFusedStep step> constexpr bool IsOperandStep() {
    return step.Family != KOperatorFamily::None || IsOperandOp(step.Op);
}
template <KFusedStep step>
TOVIC_ALWAYS_INLINE bool RunOperandStep(const uint8_t *ip, uint8_t *top, uint32_t bp, uint32_t &dp,
                                        const KRunContext &c) {
    constexpr KVMOp op = step.Op;
    if constexpr (step.Family != KOperatorFamily::None) {
        OperateFamilyAt<step.Family>(*ip, top);
    } else if constexpr (op == KVMOp::PushNulls) {
        std::memset(top, 0, step.Length);
    } else if constexpr (op == KVMOp::PushInt || op == KVMOp::PushBool) {
        WriteU32(top, ReadU32(ip + KVMOp_PushInt::Value));
    } else if constexpr (op == KVMOp::PushDouble) {
        CopyValue<8>(top, ip + KVMOp_PushDouble::Value);
    } else if constexpr (op == KVMOp::PushChar) {
        CopyValue<2>(top, ip + KVMOp_PushChar::Value);
    } else if constexpr (op == KVMOp::BPOff_SetDP) {
        dp = Offset(bp, ReadI32(ip + KVMOp_BPOff_SetDP::BPOff));
    } else if constexpr (op == KVMOp::BPOffDrfOff_SetDP) {
        dp = Offset(LoadU32(c, Offset(bp, ReadI32(ip + KVMOp_BPOffDrfOff_SetDP::BPOff))),
                    ReadI32(ip + KVMOp_BPOffDrfOff_SetDP::Off2));
    } else if constexpr (op == KVMOp::BPOffDrf_SetDP) {
        dp = LoadU32(c, Offset(bp, ReadI32(ip + KVMOp_BPOffDrf_SetDP::BPOffDrf)));
    } else if constexpr (op == KVMOp::DPOff_SetDP) {
        dp = Offset(dp, ReadI32(ip + KVMOp_DPOff_SetDP::Off));
    } else if constexpr (op == KVMOp::DP_Push) {
        WriteU32(top, dp);
    } else if constexpr (op == KVMOp::DP_PushMem) {
        if (TOVIC_UNLIKELY(!InMachineMemory(dp, step.Length))) return false;
        CopyValue<step.Length>(top, Host(c, dp));
    } else if constexpr (op == KVMOp::SLP_SLIntMultiplyOff_SetDP) {
        dp = ReadU32(top - 8) + ReadU32(top - 4) * ReadU32(ip + KVMOp_SLP_SLIntMultiplyOff_SetDP::Multiplier);
    } else if constexpr (op == KVMOp::SLP_SLIntMultiplyOff_SLP) {
        WriteU32(top - 8, ReadU32(top - 8) + ReadU32(top - 4) * ReadU32(ip + KVMOp_SLP_SLIntMultiplyOff_SLP::Multiplier));
    } else {
        static_assert(op == KVMOp::DPDrf_MemCopy_SLDrfDrf, "IsOperandStep lists the steps run here");
        const uint32_t target = ReadU32(top - 4);
        if (TOVIC_UNLIKELY(!InMachineMemory(dp, step.Length) || !InMachineMemory(target, step.Length))) return false;
        CopyValue<step.Length>(Host(c, target), Host(c, dp));
    }
    return true;
}

// Step `step`, at byte `at` of the row and with SP at `sp` from the start: what its kind of
// instruction does (RegisterStepKindOf, RegisterLayout.h). `(int) (a / b)` of two ints (the
// division, two removals and the conversion): kQuotientOfInts, at the division, makes the int from
// the ints themselves (IntQuotientTruncated gives what converting the double gives) before the
// double (DoubleQuotientAfter), and at the conversion writes that int, so the code after it waits
// neither for the double division nor for its reload.
template <KFusedStep step, uint32_t at, int32_t sp, bool kQuotientOfInts = false>
TOVIC_ALWAYS_INLINE KRowStep RunRegisterStep(KRowRun &s, const KRunContext &c) {
    using enum KRegisterStepKind;
    constexpr KVMOp op = step.Op;
    constexpr KRegisterStepKind kind = RegisterStepKindOf(op);
    static_assert(RegisterStepEffect(step) != kNotInRegisters, "a step that runs in registers");
    const uint8_t *const ip = s.IP + at;
    uint8_t *const top = s.SP + sp;
    if constexpr (IsOperandStep<step>()) {
        if (!RunOperandStep<step>(ip, top, s.BP, s.DP, c)) return KRowStep::Stop;
    } else if constexpr (kind == NullChecked) {
        // The handler raises on a null object after it loaded it into DP; left to it, it loads it
        // again from the same word.
        const uint32_t object = LoadU32(c, s.DP);
        if (TOVIC_UNLIKELY(object == 0)) return KRowStep::Stop;
        if constexpr (op == KVMOp::E_DPDrfNN_Off_SetDP) {
            s.DP = Offset(object, ReadI32(ip + KVMOp_E_DPDrfNN_Off_SetDP::Off));
        } else {
            s.DP = object;
            if constexpr (op == KVMOp::E_DPDrfNN_Push) WriteU32(top, object);
        }
    } else if constexpr (op == KVMOp::SLInt_Copy_PrevDrf) {
        Store32(c, ReadU32(top - 8), ReadU32(top - 4));
    } else if constexpr (op == KVMOp::SPOff_MemCopy_PrevDrf) {
        const uint32_t length = 0u - ReadU32(ip + KVMOp_SPOff_MemCopy_PrevDrf::Off);
        const uint32_t source = Addr(top) - length;
        if (TOVIC_UNLIKELY(!IsValueLength(length) || !InMachineMemory(source, length))) return KRowStep::Stop;
        const uint32_t target = LoadU32(c, source - 4);
        if (TOVIC_UNLIKELY(!InMachineMemory(target, length))) return KRowStep::Stop;
        CopyValue(Host(c, target), Host(c, source), length);
    } else if constexpr (kind == Increment) {
        IncrementAtDP<op>(ip, s.DP, c);
    } else if constexpr (kind == FalseJump) {
        if (ReadU32(top - 4) != 0) return KRowStep::Next;
        s.Exit = FalseJumpTarget<op>(ip);
        if (TOVIC_UNLIKELY(!InCode(c, s.Exit))) return KRowStep::Stop;
        return KRowStep::Left;
    } else if constexpr (kind == Leaves) {
        if constexpr (op == KVMOp::ShortJump) {
            s.Exit = ip + ReadI16(ip + KVMOp_ShortJump::ShortJump);
        } else {
            static_assert(KVMOp_Jump::Jump == KVMOp_NoExceptionJump::Jump, "one operand place for both jumps");
            s.Exit = ip + ReadI32(ip + KVMOp_Jump::Jump);
        }
        if (TOVIC_UNLIKELY(!InCode(c, s.Exit))) return KRowStep::Stop;
        return KRowStep::Left;
    } else if constexpr (kind == LazyLogical) {
        // `&&` goes on to its right operand after a true left one, `||` after a false one.
        if ((ReadU32(top - 4) != 0) == (op == KVMOp::LazyLogicalAnd)) return KRowStep::Next;
        s.Exit = ip + ReadI16(ip + KVMOp_LazyLogicalAnd::Jump);
        if (TOVIC_UNLIKELY(!InCode(c, s.Exit))) return KRowStep::Stop;
        WriteU32(top - 8, op == KVMOp::LazyLogicalAnd ? 0 : 1);
        return KRowStep::Skip;
    } else if constexpr (kind == Operator && OperatorShapeOf(op).Kind == KOperatorKind::Division) {
        if (TOVIC_UNLIKELY(DivisorIsZeroAt<op>(top))) return KRowStep::Stop;
        if constexpr (kQuotientOfInts) {
            static_assert(op == KVMOp::E_SLPInt_Divide_SLInt_SLPP);
            const int32_t dividend = ReadI32(top - 8), divisor = ReadI32(top - 4);
            s.Quotient = IntQuotientTruncated(dividend, divisor);
            WriteF64(top - 16, DoubleQuotientAfter(dividend, divisor, s.Quotient));
        } else {
            DivideAt<op>(top);
        }
    } else if constexpr (kQuotientOfInts) {
        static_assert(op == KVMOp::SLDouble_CastInt_SLP);
        WriteI32(top - 12, s.Quotient);
    } else if constexpr (kind == Operator) {
        OperateAt<op>(top);
    } else {
        // The stack's bytes and the pending exception were checked at the start.
        static_assert(kind == Removal, "each kind of step has its code here");
    }
    return KRowStep::Next;
}

// A row's steps and their layout, made once for the row: objects of static storage, so that the
// steps' code reads their constants from them and never builds a copy on the machine's stack (a
// local constexpr copy too large for the compiler to take apart into registers is built anew at
// every step of a long row).
template <KFusedStep... steps> inline constexpr std::array<KFusedStep, sizeof...(steps)> kRowSteps = {steps...};
template <KFusedStep... steps>
inline constexpr KRegisterLayout<sizeof...(steps)> kRegisterLayout = MakeRegisterLayout(kRowSteps<steps...>);

// The row's steps from the k-th on.
template <size_t k, KFusedStep... steps>
TOVIC_ALWAYS_INLINE bool RunRegisterSteps(KRowRun &s, KRegs &r, const KRunContext &c) {
    constexpr const auto &kSteps = kRowSteps<steps...>;
    constexpr const auto &kLayout = kRegisterLayout<steps...>;
    if constexpr (k == sizeof...(steps)) {
        r.IP = const_cast<uint8_t *>(s.IP) + kLayout.At[k];
        r.SP = s.SP + kLayout.Sp[k];
        r.DP = s.DP;
        return true;
    } else {
        constexpr bool kQuotientOfInts =
            FusedShapeAt(kSteps, k).Shape == KFusedShape::IntDivisionAndConversion ||
            (k >= 3 && FusedShapeAt(kSteps, k - 3).Shape == KFusedShape::IntDivisionAndConversion);
        const KRowStep done = RunRegisterStep<kSteps[k], kLayout.At[k], kLayout.Sp[k], kQuotientOfInts>(s, c);
        if (TOVIC_LIKELY(done == KRowStep::Next)) return RunRegisterSteps<k + 1, steps...>(s, r, c);
        if constexpr (IsLazyLogical(kSteps[k].Op)) {
            if (done == KRowStep::Skip) {
                // The jump lands on the left operand's removal in the row: the row goes on there.
                constexpr size_t kTo = kLayout.SkipTo[k];
                if constexpr (kTo < sizeof...(steps)) {
                    if (TOVIC_LIKELY(s.Exit == s.IP + kLayout.At[kTo])) return RunRegisterSteps<kTo, steps...>(s, r, c);
                }
                r.IP = const_cast<uint8_t *>(s.Exit);
                r.SP = s.SP + kLayout.Sp[k];
                r.DP = s.DP;
                return true;
            }
        }
        if constexpr (FollowedInRegisters(kSteps[k])) {
            // The next step stands where the jump led: the steps after it count on from there.
            if (TOVIC_LIKELY(done == KRowStep::Left)) {
                s.IP = s.Exit - kLayout.At[k + 1];
                return RunRegisterSteps<k + 1, steps...>(s, r, c);
            }
        }
        if (done == KRowStep::Left) {
            r.IP = const_cast<uint8_t *>(s.Exit);
            r.SP = s.SP + kLayout.Sp[k + 1];
            r.DP = s.DP;
            return true;
        }
        // Stopped before the step: its own handler runs it.
        r.IP = const_cast<uint8_t *>(s.IP) + kLayout.At[k];
        r.SP = s.SP + kLayout.Sp[k];
        r.DP = s.DP;
        return false;
    }
}

// Does the row run in registers?
// A row that follows a conditional jump or a throw runs through its instructions' handlers.
template <KFusedStep... steps> constexpr bool RunsInRegisters() {
    return kRegisterLayout<steps...>.InRegisters && !((steps.Taken && !FollowedInRegisters(steps)) || ...);
}

// Does the step act on a pending exception: take its route (any member of its family), or not
// jump (`NoExceptionJump`, which the steps take as a jump)?
template <KFusedStep step> constexpr bool StepSeesPendingException() {
    if constexpr (step.Op == KVMOp::NoExceptionJump) {
        return true;
    } else if constexpr (step.Family != KOperatorFamily::None) {
        for (const KVMOp member : KFamilyMembers<step.Family>::Ops)
            if (RoutesOnPendingException(member)) return true;
        return false;
    } else {
        return RoutesOnPendingException(step.Op) || (step.HasTail && RoutesOnPendingException(step.Tail));
    }
}

// Runs the row. False when it stopped before one of its instructions (or before the first,
// having done nothing): r then stands at that instruction, for its own handler to run.
// A pending exception matters only to a step that sees one (the removals and the jumps rely on
// this check), so a row without such a step runs with one pending, as its instructions do.
template <KFusedStep... steps> TOVIC_ALWAYS_INLINE bool RunRowInRegisters(KRegs &r, const KRunContext &c) {
    constexpr const auto &kLayout = kRegisterLayout<steps...>;
    constexpr bool kSeesException = (StepSeesPendingException<steps>() || ...);
    if (TOVIC_UNLIKELY((kSeesException && r.Exception != 0) ||
                       !(StackHoldsRun<kLayout.Lowest, kLayout.Highest>(r.SP, c))))
        return false;
    KRowRun s{r.IP, r.SP, r.BP, r.DP};
    return RunRegisterSteps<0, steps...>(s, r, c);
}
