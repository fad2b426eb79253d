// The built-in operators on int, double, bool and byte: arithmetic, conversions, increments of
// the variable at DP, logic, comparisons and null tests; and the byte constant push.
//
// An operator instruction works in place: its operands stay on the stack, the right one ending
// at SP and the left one directly below it, and the result is written directly below the left
// one (or below the single operand). SP does not move. Widths on the stack: int and bool 4,
// double 8, byte 2 (one UTF-16 unit, unsigned), references 4. Bool results are 0 or 1.
#pragma once

#include "vm/Interpreter.h"
#include "vm/ops/ArithmeticRules.h"

using KUnit = uint16_t;  // a `byte`: one UTF-16 unit
using KBool = int32_t;   // a `bool`: 0 false, anything else true
using KRef = uint32_t;   // a reference or pointer

template <typename T> constexpr uint32_t StackWidth();
template <> constexpr uint32_t StackWidth<int32_t>() { return 4; }
template <> constexpr uint32_t StackWidth<uint32_t>() { return 4; }
template <> constexpr uint32_t StackWidth<double>() { return 8; }
template <> constexpr uint32_t StackWidth<KUnit>() { return 2; }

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

// ---- Arithmetic: int results wrap, a double operand makes the result a double -------------

TOVIC_BINARY_OP(SLPInt_Add_SLInt_SLPP, int32_t, int32_t, int32_t, IntAdd(a, b))
TOVIC_BINARY_OP(SLPInt_Add_SLDouble_SLPP, int32_t, double, double, a + b)
TOVIC_BINARY_OP(SLPDouble_Add_SLInt_SLPP, double, int32_t, double, a + b)
TOVIC_BINARY_OP(SLPDouble_Add_SLDouble_SLPP, double, double, double, a + b)
TOVIC_BINARY_OP(SLPInt_Subtract_SLInt_SLPP, int32_t, int32_t, int32_t, IntSubtract(a, b))
TOVIC_BINARY_OP(SLPInt_Subtract_SLDouble_SLPP, int32_t, double, double, a - b)
TOVIC_BINARY_OP(SLPDouble_Subtract_SLInt_SLPP, double, int32_t, double, a - b)
TOVIC_BINARY_OP(SLPDouble_Subtract_SLDouble_SLPP, double, double, double, a - b)
TOVIC_BINARY_OP(SLPInt_Multiply_SLInt_SLPP, int32_t, int32_t, int32_t, IntMultiply(a, b))
TOVIC_BINARY_OP(SLPInt_Multiply_SLDouble_SLPP, int32_t, double, double, a *b)
TOVIC_BINARY_OP(SLPDouble_Multiply_SLInt_SLPP, double, int32_t, double, a *b)
TOVIC_BINARY_OP(SLPDouble_Multiply_SLDouble_SLPP, double, double, double, a *b)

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

TOVIC_DIVIDE_OP(E_SLPInt_Divide_SLInt_SLPP, int32_t, int32_t)
TOVIC_DIVIDE_OP(E_SLPInt_Divide_SLDouble_SLPP, int32_t, double)
TOVIC_DIVIDE_OP(E_SLPDouble_Divide_SLInt_SLPP, double, int32_t)
TOVIC_DIVIDE_OP(E_SLPDouble_Divide_SLDouble_SLPP, double, double)

// ---- One operand ---------------------------------------------------------------------------

TOVIC_UNARY_OP(SLBool_Not_SLP, KBool, KBool, a == 0)
TOVIC_UNARY_OP(SLInt_Negative_SLP, int32_t, int32_t, IntNegate(a))
TOVIC_UNARY_OP(SLDouble_Negative_SLP, double, double, -a)
TOVIC_UNARY_OP(SLInt_CastDouble_SLP, int32_t, double, a)
TOVIC_UNARY_OP(SLDouble_CastInt_SLP, double, int32_t, DoubleToInt(a))
TOVIC_UNARY_OP(SLChar_CastInt_SLP, KUnit, int32_t, UnitToInt(a))
TOVIC_UNARY_OP(SLInt_CastChar_SLP, int32_t, KUnit, IntToUnit(a))
TOVIC_UNARY_OP(SL_CompareENull_SLP, KRef, KBool, a == 0)
TOVIC_UNARY_OP(SL_CompareNENull_SLP, KRef, KBool, a != 0)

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

// ---- Logic: both operands were evaluated ---------------------------------------------------

TOVIC_BINARY_OP(SLPBool_LogicalAnd_SLBool_SLPP, KBool, KBool, KBool, a != 0 && b != 0)
TOVIC_BINARY_OP(SLPBool_LogicalOr_SLBool_SLPP, KBool, KBool, KBool, a != 0 || b != 0)

// ---- Comparisons ---------------------------------------------------------------------------
// int (also references and pointers) signed; byte unsigned; bool as the two stored words;
// with a double, IEEE order (false with a NaN, but for not-equal) and equality within the
// relative tolerance, while not-equal is exact.

#define TOVIC_ORDER_OPS(left, L, right, R)                                                                             \
    TOVIC_BINARY_OP(SLP##left##_CompareLE_SL##right##_SLPP, L, R, KBool, a <= b)                                       \
    TOVIC_BINARY_OP(SLP##left##_CompareGE_SL##right##_SLPP, L, R, KBool, a >= b)                                       \
    TOVIC_BINARY_OP(SLP##left##_CompareL_SL##right##_SLPP, L, R, KBool, a < b)                                         \
    TOVIC_BINARY_OP(SLP##left##_CompareG_SL##right##_SLPP, L, R, KBool, a > b)                                         \
    TOVIC_BINARY_OP(SLP##left##_CompareNE_SL##right##_SLPP, L, R, KBool, a != b)

TOVIC_ORDER_OPS(Char, KUnit, Char, KUnit)
TOVIC_ORDER_OPS(Int, int32_t, Int, int32_t)
TOVIC_ORDER_OPS(Int, int32_t, Double, double)
TOVIC_ORDER_OPS(Double, double, Int, int32_t)
TOVIC_ORDER_OPS(Double, double, Double, double)

TOVIC_BINARY_OP(SLPChar_CompareE_SLChar_SLPP, KUnit, KUnit, KBool, a == b)
TOVIC_BINARY_OP(SLPInt_CompareE_SLInt_SLPP, int32_t, int32_t, KBool, a == b)
TOVIC_BINARY_OP(SLPInt_CompareE_SLDouble_SLPP, int32_t, double, KBool, DoublesNearlyEqual(a, b))
TOVIC_BINARY_OP(SLPDouble_CompareE_SLInt_SLPP, double, int32_t, KBool, DoublesNearlyEqual(a, b))
TOVIC_BINARY_OP(SLPDouble_CompareE_SLDouble_SLPP, double, double, KBool, DoublesNearlyEqual(a, b))
TOVIC_BINARY_OP(SLPBool_CompareE_SLBool_SLPP, KBool, KBool, KBool, a == b)
TOVIC_BINARY_OP(SLPBool_CompareNE_SLBool_SLPP, KBool, KBool, KBool, a != b)

#undef TOVIC_ORDER_OPS
#undef TOVIC_DP_OP
#undef TOVIC_DIVIDE_OP
#undef TOVIC_UNARY_OP
#undef TOVIC_BINARY_OP
