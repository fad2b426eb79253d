// The built-in operators that work in place and cannot fail, written once: each row names the
// instruction, the types of its operands and of its result, and the result as an expression of
// `a` (the left or only operand) and `b` (the right one). The instruction handlers
// (ArithmeticOps.h) and the statements run in registers (StatementWalk.cpp) are made from them.
//
// Types: int32_t an int, double, KUnit a `byte` (one UTF-16 unit), KBool a bool (0 false,
// anything else true; results are 0 or 1), KRef a reference or pointer.
#pragma once

#include <cstdint>

#include "vm/ops/ArithmeticRules.h"

using KUnit = uint16_t;  // a `byte`: one UTF-16 unit
using KBool = int32_t;   // a `bool`: 0 false, anything else true
using KRef = uint32_t;   // a reference or pointer

// The bytes a value of each type takes on the stack.
template <typename T> constexpr uint32_t StackWidth();
template <> constexpr uint32_t StackWidth<int32_t>() { return 4; }
template <> constexpr uint32_t StackWidth<uint32_t>() { return 4; }
template <> constexpr uint32_t StackWidth<double>() { return 8; }
template <> constexpr uint32_t StackWidth<KUnit>() { return 2; }

// Comparisons: int (also references and pointers) signed; byte unsigned; bool as the two stored
// words; with a double, IEEE order (false with a NaN, but for not-equal) and equality within the
// relative tolerance, while not-equal is exact.
#define TOVIC_ORDER_OPERATORS(row, left, L, right, R)                                                                  \
    row(SLP##left##_CompareLE_SL##right##_SLPP, L, R, KBool, a <= b)                                                   \
    row(SLP##left##_CompareGE_SL##right##_SLPP, L, R, KBool, a >= b)                                                   \
    row(SLP##left##_CompareL_SL##right##_SLPP, L, R, KBool, a < b)                                                     \
    row(SLP##left##_CompareG_SL##right##_SLPP, L, R, KBool, a > b)                                                     \
    row(SLP##left##_CompareNE_SL##right##_SLPP, L, R, KBool, a != b)

// Two operands: row(name, L, R, T, expression). Int results wrap; a double operand makes the
// result a double.
#define TOVIC_BINARY_OPERATORS(row)                                                                                    \
    row(SLPInt_Add_SLInt_SLPP, int32_t, int32_t, int32_t, IntAdd(a, b))                                                \
    row(SLPInt_Add_SLDouble_SLPP, int32_t, double, double, a + b)                                                      \
    row(SLPDouble_Add_SLInt_SLPP, double, int32_t, double, a + b)                                                      \
    row(SLPDouble_Add_SLDouble_SLPP, double, double, double, a + b)                                                    \
    row(SLPInt_Subtract_SLInt_SLPP, int32_t, int32_t, int32_t, IntSubtract(a, b))                                      \
    row(SLPInt_Subtract_SLDouble_SLPP, int32_t, double, double, a - b)                                                 \
    row(SLPDouble_Subtract_SLInt_SLPP, double, int32_t, double, a - b)                                                 \
    row(SLPDouble_Subtract_SLDouble_SLPP, double, double, double, a - b)                                               \
    row(SLPInt_Multiply_SLInt_SLPP, int32_t, int32_t, int32_t, IntMultiply(a, b))                                      \
    row(SLPInt_Multiply_SLDouble_SLPP, int32_t, double, double, a * b)                                                 \
    row(SLPDouble_Multiply_SLInt_SLPP, double, int32_t, double, a * b)                                                 \
    row(SLPDouble_Multiply_SLDouble_SLPP, double, double, double, a * b)                                               \
    row(SLPBool_LogicalAnd_SLBool_SLPP, KBool, KBool, KBool, a != 0 && b != 0)                                         \
    row(SLPBool_LogicalOr_SLBool_SLPP, KBool, KBool, KBool, a != 0 || b != 0)                                          \
    TOVIC_ORDER_OPERATORS(row, Char, KUnit, Char, KUnit)                                                               \
    TOVIC_ORDER_OPERATORS(row, Int, int32_t, Int, int32_t)                                                             \
    TOVIC_ORDER_OPERATORS(row, Int, int32_t, Double, double)                                                           \
    TOVIC_ORDER_OPERATORS(row, Double, double, Int, int32_t)                                                           \
    TOVIC_ORDER_OPERATORS(row, Double, double, Double, double)                                                         \
    row(SLPChar_CompareE_SLChar_SLPP, KUnit, KUnit, KBool, a == b)                                                     \
    row(SLPInt_CompareE_SLInt_SLPP, int32_t, int32_t, KBool, a == b)                                                   \
    row(SLPInt_CompareE_SLDouble_SLPP, int32_t, double, KBool, DoublesNearlyEqual(a, b))                               \
    row(SLPDouble_CompareE_SLInt_SLPP, double, int32_t, KBool, DoublesNearlyEqual(a, b))                               \
    row(SLPDouble_CompareE_SLDouble_SLPP, double, double, KBool, DoublesNearlyEqual(a, b))                             \
    row(SLPBool_CompareE_SLBool_SLPP, KBool, KBool, KBool, a == b)                                                     \
    row(SLPBool_CompareNE_SLBool_SLPP, KBool, KBool, KBool, a != b)

// One operand: row(name, A, T, expression).
#define TOVIC_UNARY_OPERATORS(row)                                                                                     \
    row(SLBool_Not_SLP, KBool, KBool, a == 0)                                                                          \
    row(SLInt_Negative_SLP, int32_t, int32_t, IntNegate(a))                                                            \
    row(SLDouble_Negative_SLP, double, double, -a)                                                                     \
    row(SLInt_CastDouble_SLP, int32_t, double, a)                                                                      \
    row(SLDouble_CastInt_SLP, double, int32_t, DoubleToInt(a))                                                         \
    row(SLChar_CastInt_SLP, KUnit, int32_t, UnitToInt(a))                                                              \
    row(SLInt_CastChar_SLP, int32_t, KUnit, IntToUnit(a))                                                              \
    row(SL_CompareENull_SLP, KRef, KBool, a == 0)                                                                      \
    row(SL_CompareNENull_SLP, KRef, KBool, a != 0)

// The divisions: row(name, L, R). They give a double, and raise on a zero divisor.
#define TOVIC_DIVISION_OPERATORS(row)                                                                                  \
    row(E_SLPInt_Divide_SLInt_SLPP, int32_t, int32_t)                                                                  \
    row(E_SLPInt_Divide_SLDouble_SLPP, int32_t, double)                                                                \
    row(E_SLPDouble_Divide_SLInt_SLPP, double, int32_t)                                                                \
    row(E_SLPDouble_Divide_SLDouble_SLPP, double, double)
