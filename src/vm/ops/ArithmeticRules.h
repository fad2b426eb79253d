// The value rules of the built-in operators on int, double, bool and byte: int arithmetic wraps
// modulo 2^32, division always gives a double, the double to int conversion is defined for
// every double, and double equality allows a relative tolerance.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- int: two's complement, wrapping --------------------------------------------------------

inline int32_t IntAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t IntSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t IntMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t IntNegate(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// ---- Division: a double, refused for a zero divisor (0, 0.0 and -0.0; a NaN divides) -------

inline bool IsZeroDivisor(int32_t divisor) { return divisor == 0; }
inline bool IsZeroDivisor(double divisor) { return divisor == 0.0; }

// ---- Conversions ----------------------------------------------------------------------------

// The double truncated toward zero to a 64-bit integer, of which the low 32 bits are the
// result; NaN and values outside the 64-bit range give 0. (A plain C++ conversion of an
// out-of-range double is undefined, so the range is tested first.) On x86-64 the processor's
// truncating conversion gives exactly that in one instruction: outside the range and for a NaN
// it yields -2^63, whose low 32 bits are 0.
inline int32_t DoubleToInt(double value) {
#if defined(__x86_64__) && defined(__SSE2__)
    return static_cast<int32_t>(static_cast<uint32_t>(_mm_cvttsd_si64(_mm_set_sd(value))));
#else
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(value >= -kTwoTo63 && value < kTwoTo63)) return 0;
    const auto wide = static_cast<uint64_t>(static_cast<int64_t>(value));
    return static_cast<int32_t>(static_cast<uint32_t>(wide));
#endif
}

// DoubleToInt(double(a) / b) for ints a and b != 0, without the double: the int quotient
// truncated toward zero, wrapping (INT_MIN / -1 gives INT_MIN). They agree for every such pair:
// an exact quotient is a double exactly (|a / b| <= 2^31); otherwise a / b lies at least 1/|b|
// from every integer, while the division's rounding moves it by at most half an ulp of
// |a / b| <= 2^31 / |b|, that is at most 2^-22 / |b|, so the rounded quotient stays strictly
// between the same two integers and truncates alike.
inline int32_t IntQuotientTruncated(int32_t a, int32_t b) {
    if (b == -1) return IntNegate(a);
    return a / b;
}

// double(a) / b for a division whose int the code goes on with (`(int) (a / b)`): `quotient`,
// that int, is made first and the double after it, which the code only writes to the stack. Both
// take the processor's one divider: made first, the double would hold back the int and everything
// that waits for it. The empty asm makes the double's dividend wait for the int, so that the
// compiler cannot schedule the double division first.
inline double DoubleQuotientAfter(int32_t a, int32_t b, int32_t quotient) {
    double dividend = static_cast<double>(a);
#if defined(__GNUC__) && defined(__x86_64__)
    asm("" : "+x"(dividend) : "r"(quotient));
#else
    (void)quotient;
#endif
    return dividend / b;
}

// A byte is one UTF-16 unit, unsigned: it widens with zeros and an int narrows to its low 16 bits.
inline int32_t UnitToInt(uint16_t unit) { return unit; }
inline uint16_t IntToUnit(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value)); }

// ---- Comparison -----------------------------------------------------------------------------

// Equality with a double operand: equal, or closer than the larger magnitude times 2^-52
// (strictly); false whenever a NaN takes part. Not-equal is the exact `!=`.
inline bool DoublesNearlyEqual(double left, double right) {
    if (left == right) return true;
    const double a = std::fabs(left);
    const double b = std::fabs(right);
    const double larger = a > b ? a : b;  // with a NaN the difference below is NaN: false
    return std::fabs(left - right) < larger * 0x1p-52;
}
