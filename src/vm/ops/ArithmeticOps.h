// The built-in operators on int, double, bool and byte: arithmetic, conversions, increments of
// the variable at DP, logic, comparisons and null tests; and the byte constant push.
//
// An operator instruction works in place: its operands stay on the stack, the right one ending
// at SP and the left one directly below it, and the result is written directly below the left
// one (or below the single operand). SP does not move. Widths on the stack: int and bool 4,
// double 8, byte 2 (one UTF-16 unit, unsigned), references 4. Bool results are 0 or 1.
#pragma once

#include "vm/Interpreter.h"
#include "vm/ops/InPlaceOperators.h"

// Two operands below SP (left of type L, then right of type R); the result of type T below them.
template <typename L, typename R, typename T, typename F>
TOVIC_ALWAYS_INLINE void OperateInPlace(const KRegs &r, F operation) {
    constexpr uint32_t rightAt = StackWidth<R>();
    constexpr uint32_t leftAt = rightAt + StackWidth<L>();
    constexpr uint32_t resultAt = leftAt + StackWidth<T>();
    static_assert(sizeof(L) == StackWidth<L>() && sizeof(R) == StackWidth<R>() && sizeof(T) == StackWidth<T>());
    WriteAs<T>(r.SP - resultAt, operation(ReadAs<L>(r.SP - leftAt), ReadAs<R>(r.SP - rightAt)));
}

// One operand of type A ending at SP; the result of type T below it.
template <typename A, typename T, typename F> TOVIC_ALWAYS_INLINE void ConvertInPlace(const KRegs &r, F operation) {
    constexpr uint32_t operandAt = StackWidth<A>();
    constexpr uint32_t resultAt = operandAt + StackWidth<T>();
    static_assert(sizeof(A) == StackWidth<A>() && sizeof(T) == StackWidth<T>());
    WriteAs<T>(r.SP - resultAt, operation(ReadAs<A>(r.SP - operandAt)));
}

#define TOVIC_BINARY_OP(name, L, R, T, expression)                                                                     \
    TOVIC_HANDLER(name) {                                                                                              \
        OperateInPlace<L, R, T>(r, [](L a, R b) -> T { return expression; });                                          \
        Advance<KVMOp::name>(r);                                                                                       \
    }

#define TOVIC_UNARY_OP(name, A, T, expression)                                                                         \
    TOVIC_HANDLER(name) {                                                                                              \
        ConvertInPlace<A, T>(r, [](A a) -> T { return expression; });                                                  \
        Advance<KVMOp::name>(r);                                                                                       \
    }

// ---- The byte constant -------------------------------------------------------------------

TOVIC_HANDLER(PushChar) {
    Reserve(r, c, StackWidth<KUnit>());
    WriteAs<KUnit>(r.SP - StackWidth<KUnit>(), Operand<KUnit>(r, KVMOp_PushChar::Value));
    Advance<KVMOp::PushChar>(r);
}

// ---- The operators of InPlaceOperators.h ---------------------------------------------------

TOVIC_BINARY_OPERATORS(TOVIC_BINARY_OP)
TOVIC_UNARY_OPERATORS(TOVIC_UNARY_OP)

// Division always gives a double; a zero divisor raises ExceptionDivideByZero through the
// route and leaves the result area as it was.
template <KVMOp op, typename L, typename R>
TOVIC_ALWAYS_INLINE void DivideInPlace(KRegs &r, const KRunContext &c, uint32_t routeAt) {
    constexpr uint32_t rightAt = StackWidth<R>();
    constexpr uint32_t leftAt = rightAt + StackWidth<L>();
    constexpr uint32_t resultAt = leftAt + StackWidth<double>();
    const R divisor = ReadAs<R>(r.SP - rightAt);
    if (TOVIC_UNLIKELY(IsZeroDivisor(divisor))) {
        RaiseAtRoute(r, c, KRaisedException::DivideByZero, routeAt);
        return;
    }
    WriteAs<double>(r.SP - resultAt, static_cast<double>(ReadAs<L>(r.SP - leftAt)) / divisor);
    Advance<op>(r);
}

#define TOVIC_DIVIDE_OP(name, L, R)                                                                                    \
    TOVIC_HANDLER(name) { DivideInPlace<KVMOp::name, L, R>(r, c, KVMOp_##name::ExceptionJump); }

TOVIC_DIVISION_OPERATORS(TOVIC_DIVIDE_OP)

// ---- The variable at DP --------------------------------------------------------------------

TOVIC_ALWAYS_INLINE void AddToIntAtDP(const KRegs &r, const KRunContext &c, int32_t n) {
    uint8_t *at = Host(c, r.DP);
    WriteI32(at, IntAdd(ReadI32(at), n));
}
TOVIC_ALWAYS_INLINE void AddToDoubleAtDP(const KRegs &r, const KRunContext &c, double n) {
    uint8_t *at = Host(c, r.DP);
    WriteF64(at, ReadF64(at) + n);
}

#define TOVIC_DP_OP(name, addAtDP, amount)                                                                             \
    TOVIC_HANDLER(name) {                                                                                              \
        addAtDP(r, c, amount);                                                                                         \
        Advance<KVMOp::name>(r);                                                                                       \
    }

TOVIC_DP_OP(DPDrf_IntInc, AddToIntAtDP, 1)
TOVIC_DP_OP(DPDrf_IntDec, AddToIntAtDP, -1)
TOVIC_DP_OP(DPDrf_DoubleInc, AddToDoubleAtDP, 1.0)
TOVIC_DP_OP(DPDrf_DoubleDec, AddToDoubleAtDP, -1.0)
TOVIC_DP_OP(DPDrf_IntAddValue, AddToIntAtDP, TOVIC_OPND_I32(DPDrf_IntAddValue, Value))
TOVIC_DP_OP(DPDrf_IntSubtractValue, AddToIntAtDP, IntNegate(TOVIC_OPND_I32(DPDrf_IntSubtractValue, Value)))

#undef TOVIC_DP_OP
#undef TOVIC_DIVIDE_OP
#undef TOVIC_UNARY_OP
#undef TOVIC_BINARY_OP
