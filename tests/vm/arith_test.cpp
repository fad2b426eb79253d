// Arithmetic, conversion and comparison rules of the built-in operators.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "InstructionHarness.h"
#include "RunHarness.h"
#include "vm/Cage.h"
#include "vm/Heap.h"
#include "vm/ops/ArithmeticRules.h"

namespace {

// A quiet NaN compares unequal to every value, itself included, so a handler's NaN result is
// checked with std::isnan and not against an expected double.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The sums are meant to keep the low 32 bits: 65536 * 65536 is 2^32, whose low word is 0, and the
// negation of INT32_MIN is 2^31, whose bits are INT32_MIN again. Plain signed arithmetic would be
// undefined in C++ for these inputs.
TEST(ArithmeticRules, IntArithmeticWrapsModulo2To32) {
    EXPECT_EQ(IntAdd(2147483647, 1), INT32_MIN);
    EXPECT_EQ(IntSubtract(INT32_MIN, 1), 2147483647);
    EXPECT_EQ(IntMultiply(65536, 65536), 0);
    EXPECT_EQ(IntMultiply(-3, 7), -21);
    EXPECT_EQ(IntNegate(INT32_MIN), INT32_MIN);
    EXPECT_EQ(IntNegate(5), -5);
}

TEST(ArithmeticRules, EveryZeroIsAZeroDivisorButNaNIsNot) {
    EXPECT_TRUE(IsZeroDivisor(0));
    EXPECT_TRUE(IsZeroDivisor(0.0));
    EXPECT_TRUE(IsZeroDivisor(-0.0));
    EXPECT_FALSE(IsZeroDivisor(kNaN));
    // 1e-320 is subnormal yet not zero, so it must still divide; a test against a small threshold
    // would wrongly reject it.
    EXPECT_FALSE(IsZeroDivisor(1e-320));
}

// The value is cut toward zero to 64 bits first and then loses its upper half. 4294967301.0 is
// 2^32 + 5 and leaves 5; -2147483649.0 is 0xFFFFFFFF7FFFFFFF in 64 bits and leaves 2147483647;
// 2^63 - 1024 ends in 0xFFFFFC00, which is -1024. NaN, infinities and values outside the 64-bit
// range give 0.
TEST(ArithmeticRules, DoubleToIntTruncatesAndKeepsTheLow32BitsOfThe64BitValue) {
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {-2.7, -2},
        {2.7, 2},
        {-0.0, 0},
        {2147483648.0, INT32_MIN},
        {4294967296.0 + 5, 5},
        {-2147483649.0, 2147483647},
        {-9223372036854775808.0, 0},     // -2^63: in range, low 32 bits 0
        {9223372036854775808.0, 0},      // 2^63: out of range
        {9223372036854774784.0, -1024},  // the largest double below 2^63
        {1e300, 0},
        {-kInf, 0},
        {kNaN, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(DoubleToInt(c.value), c.expected) << c.value;
}

// The int quotient that superinstruction rows use for `(int)(a / b)` is the conversion of the
// double quotient, for the edges of the int range, signs, and a sweep of ordinary pairs.
TEST(ArithmeticRules, IntQuotientTruncatedIsTheConvertedDoubleQuotient) {
    // Zero is missing because each value also serves as a divisor; a zero dividend has its own
    // check after the inner loop.
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1000003, -65536, -7, -3, -2, -1, 1, 2, 3, 7, 256, 65535,
                              1000003, 2147483646, INT32_MAX};
    for (const int32_t a : values) {
        for (const int32_t b : values) {
            // Only the dividend is cast, which is enough to make the division a double one. The
            // pair INT32_MIN and -1 occurs here too, where a plain int division would overflow.
            EXPECT_EQ(IntQuotientTruncated(a, b), DoubleToInt(static_cast<double>(a) / b)) << a << " / " << b;
            // The double the rows write after that int is the division's own.
            const double after = DoubleQuotientAfter(a, b, IntQuotientTruncated(a, b));
            // The bits are compared, so the helper must reproduce the rounded quotient exactly.
            // For 7 and 2 the int is 3, yet the double has to be 3.5 and not 3.0.
            EXPECT_EQ(std::bit_cast<uint64_t>(after), std::bit_cast<uint64_t>(static_cast<double>(a) / b)) << a << " / " << b;
        }
        // With a negative divisor the double quotient is -0.0, which still converts to the int 0.
        EXPECT_EQ(IntQuotientTruncated(0, a), 0);
    }
    EXPECT_EQ(IntQuotientTruncated(INT32_MIN, -1), INT32_MIN);  // 2^31 wraps as the conversion does
    // The sequence starts from a fixed number and uses unsigned arithmetic, which wraps without
    // undefined behaviour, so each run visits the same pairs.
    uint32_t x = 12345;
    for (int k = 0; k < 100000; ++k) {
        x = x * 1664525u + 1013904223u;
        const auto a = static_cast<int32_t>(x);
        // The signed shift by 0 to 30 bits varies the size of the divisor: with 0 it spans the
        // whole int range, with 30 only -2 to 1 remain. Large divisors alone would give almost
        // nothing but tiny quotients.
        const int32_t b = static_cast<int32_t>(x * 2654435761u) >> (k % 31);
        // Small divisors often shift down to zero, and a zero divisor is outside what the quotient
        // function is asked to handle here.
        if (b == 0) continue;
        // ASSERT ends the test at the first wrong pair, where EXPECT could print up to 100000
        // failures.
        ASSERT_EQ(IntQuotientTruncated(a, b), DoubleToInt(static_cast<double>(a) / b)) << a << " / " << b;
    }
}

// A unit must not be sign-extended: 0xFFE9 read as a signed 16-bit value would be -23 instead of
// 65513. In the other direction only the low half survives, so 70000 becomes 70000 - 65536 = 4464.
TEST(ArithmeticRules, UnitsWidenUnsignedAndIntsNarrowToTheLow16Bits) {
    EXPECT_EQ(UnitToInt(0x00E9), 233);
    EXPECT_EQ(UnitToInt(0xFFE9), 65513);
    EXPECT_EQ(IntToUnit(300), 300);
    EXPECT_EQ(IntToUnit(70000), 4464);
    EXPECT_EQ(IntToUnit(-1), 0xFFFF);
}

// The table pins a strict and relative comparison. 0.1 + 0.2 is one step of 2^-54 above 0.3 and
// still counts as equal. 2147483647.0000002 rounds to the next double, 2^-22 away, which a fixed
// tolerance near 2^-52 would refuse. Two equal infinities need more than a difference test, since
// their difference is NaN.
TEST(ArithmeticRules, DoubleEqualityAllowsARelativeToleranceAndNothingForNaN) {
    const struct {
        double left, right;
        bool equal;
    } cases[] = {
        {0.1 + 0.2, 0.3, true},
        {1.0, 1.0, true},
        {0.0, -0.0, true},
        {1.0, 1.0000000001, false},
        {1.0, 1.0 + 0x1p-52, true},   // neighbours: the difference is below the tolerance
        {1.0, 1.0 - 0x1p-52, false},  // the difference equals the tolerance: strict
        {1e300, 1e300 * (1 + 0x1p-50), false},
        {kInf, kInf, true},
        {kInf, 1e308, false},
        {kNaN, kNaN, false},
        {kNaN, 1.0, false},
        {2147483647.0, 2147483647.0000002, true},
    };
    for (const auto &c : cases) {
        // Both orders are checked because a tolerance scaled by just one operand could give
        // different answers when the two are swapped.
        EXPECT_EQ(DoublesNearlyEqual(c.left, c.right), c.equal) << c.left << " " << c.right;
        EXPECT_EQ(DoublesNearlyEqual(c.right, c.left), c.equal) << c.right << " " << c.left;
    }
}

// ---- Handlers: operands stay, the result goes directly below them, SP stays -----------------

struct KOpCase {
    KVMOp op;
    // The operands in push order, so the left one lies at the lower address; Join puts them into
    // one byte string.
    KBytes operands;
    // The length of this string also sets how much room ExpectCases reserves below the operands.
    KBytes result;
};

// The byte images of a single int, double or 16-bit unit. Picking the wrong one changes the width
// and so shifts the operands after it.
KBytes I(int32_t v) { return IntBytes(v); }
KBytes D(double v) { return DoubleBytes(v); }
KBytes U(uint16_t v) { return UnitBytes(v); }

// Each case gets its own harness, pushes a reserved area as long as the result and then the
// operands, and runs one instruction. For 5 + 7 the stack goes from [reserved, 5, 7] to [12, 5,
// 7]. Comparing bytes tells -0.0 from 0.0, but it makes the table unsuitable for NaN results.
void ExpectCases(std::initializer_list<KOpCase> cases) {
    for (const KOpCase &c : cases) {
        KInstructionHarness h;
        const KBytes before = Join({Reserved(c.result.size()), c.operands});
        h.Push(before);
        // The handler's return value must match the size table, since it is the distance to the
        // next instruction.
        EXPECT_EQ(h.Execute(c.op), kVMOpSize[VMOpByte(c.op)]) << VMOpInfo(c.op).Name;
        // Comparing the whole stack covers three rules at once: the result is right, the operands
        // are unchanged and the depth is the same as before.
        EXPECT_EQ(h.Stack(), Join({c.result, c.operands})) << VMOpInfo(c.op).Name;
    }
}

// The left operand is pushed first, so [1, 0.25] subtracts to 0.75. Int products wrap: 65536 *
// 65537 is 2^32 + 65536 and leaves 65536. Division of two ints gives a double, 7 / 2 being 3.5.
// Overflow in doubles yields infinity without a raise, as for 1e308 * 10 and for 1.0 / 1e-320.
TEST(ArithmeticOps, ArithmeticWritesItsResultBelowTheOperands) {
    ExpectCases({
        {KVMOp::SLPInt_Add_SLInt_SLPP, Join({I(5), I(7)}), I(12)},
        {KVMOp::SLPInt_Add_SLInt_SLPP, Join({I(2147483647), I(1)}), I(INT32_MIN)},
        {KVMOp::SLPInt_Add_SLDouble_SLPP, Join({I(1), D(0.5)}), D(1.5)},
        {KVMOp::SLPDouble_Add_SLInt_SLPP, Join({D(0.5), I(-1)}), D(-0.5)},
        {KVMOp::SLPDouble_Add_SLDouble_SLPP, Join({D(0.25), D(0.5)}), D(0.75)},
        {KVMOp::SLPInt_Subtract_SLInt_SLPP, Join({I(INT32_MIN), I(1)}), I(INT32_MAX)},
        {KVMOp::SLPInt_Subtract_SLDouble_SLPP, Join({I(1), D(0.25)}), D(0.75)},
        {KVMOp::SLPDouble_Subtract_SLInt_SLPP, Join({D(0.5), I(2)}), D(-1.5)},
        {KVMOp::SLPDouble_Subtract_SLDouble_SLPP, Join({D(1.0), D(1.5)}), D(-0.5)},
        {KVMOp::SLPInt_Multiply_SLInt_SLPP, Join({I(65536), I(65537)}), I(65536)},
        {KVMOp::SLPInt_Multiply_SLDouble_SLPP, Join({I(3), D(0.5)}), D(1.5)},
        {KVMOp::SLPDouble_Multiply_SLInt_SLPP, Join({D(1e308), I(10)}), D(kInf)},
        {KVMOp::SLPDouble_Multiply_SLDouble_SLPP, Join({D(-2.0), D(0.0)}), D(-0.0)},
        {KVMOp::E_SLPInt_Divide_SLInt_SLPP, Join({I(7), I(2)}), D(3.5)},
        {KVMOp::E_SLPInt_Divide_SLInt_SLPP, Join({I(-7), I(2)}), D(-3.5)},
        {KVMOp::E_SLPInt_Divide_SLDouble_SLPP, Join({I(1), D(0.5)}), D(2.0)},
        {KVMOp::E_SLPDouble_Divide_SLInt_SLPP, Join({D(1.0), I(-4)}), D(-0.25)},
        {KVMOp::E_SLPDouble_Divide_SLDouble_SLPP, Join({D(1.0), D(1e-320)}), D(kInf)},
    });
}

// Negating 0.0 must flip the sign bit; computing 0 - x would give +0.0 and fail the byte
// comparison. Not maps every nonzero word to 0, hence the case with 5. The casts to a unit have a
// result of two bytes, so their reserved area is two bytes as well. A null test treats 0 as null
// and 0x10000 as a reference.
TEST(ArithmeticOps, OneOperandInstructionsConvertNegateAndTestForNull) {
    ExpectCases({
        {KVMOp::SLBool_Not_SLP, I(0), I(1)},
        {KVMOp::SLBool_Not_SLP, I(5), I(0)},
        {KVMOp::SLInt_Negative_SLP, I(INT32_MIN), I(INT32_MIN)},
        {KVMOp::SLInt_Negative_SLP, I(5), I(-5)},
        {KVMOp::SLDouble_Negative_SLP, D(0.0), D(-0.0)},
        {KVMOp::SLInt_CastDouble_SLP, I(-3), D(-3.0)},
        {KVMOp::SLDouble_CastInt_SLP, D(-2.7), I(-2)},
        {KVMOp::SLDouble_CastInt_SLP, D(2147483648.0), I(INT32_MIN)},
        {KVMOp::SLDouble_CastInt_SLP, D(kNaN), I(0)},
        {KVMOp::SLChar_CastInt_SLP, U(0x00E9), I(233)},
        {KVMOp::SLChar_CastInt_SLP, U(0xFFE9), I(65513)},
        {KVMOp::SLInt_CastChar_SLP, I(300), U(300)},
        {KVMOp::SLInt_CastChar_SLP, I(70000), U(4464)},
        {KVMOp::SLInt_CastChar_SLP, I(-1), U(0xFFFF)},
        {KVMOp::SL_CompareENull_SLP, I(0), I(1)},
        {KVMOp::SL_CompareENull_SLP, I(0x10000), I(0)},
        {KVMOp::SL_CompareNENull_SLP, I(0), I(0)},
        {KVMOp::SL_CompareNENull_SLP, I(0x10000), I(1)},
    });
}

// The operands 2 and 3 would give 2 under a bitwise and, and 0 with 5 would give 5 under a bitwise
// or. Expecting 1 in both cases requires the handlers to normalise their result.
TEST(ArithmeticOps, LogicEvaluatesBothBoolsToZeroOrOne) {
    ExpectCases({
        {KVMOp::SLPBool_LogicalAnd_SLBool_SLPP, Join({I(2), I(3)}), I(1)},
        {KVMOp::SLPBool_LogicalAnd_SLBool_SLPP, Join({I(0), I(1)}), I(0)},
        {KVMOp::SLPBool_LogicalOr_SLBool_SLPP, Join({I(0), I(5)}), I(1)},
        {KVMOp::SLPBool_LogicalOr_SLBool_SLPP, Join({I(0), I(0)}), I(0)},
    });
}

TEST(ArithmeticOps, ComparisonsOfBytesIntsDoublesAndBools) {
    // This is 0.30000000000000004, the neighbour of the double 0.3, so it separates exact
    // comparison from comparison with a tolerance.
    const double sum = 0.1 + 0.2;
    // For doubles, equal and not-equal are not opposites: sum against 0.3 answers 1 to both, so
    // one handler can't be written as the negation of the other. NaN fails equality and the
    // ordered comparisons but passes not-equal. The units 0x0416 and 0x0016 share their low byte,
    // which catches a handler that compares one byte. Signed units would put 0xFFE9 below 0x0041.
    ExpectCases({
        // bytes are unsigned units
        {KVMOp::SLPChar_CompareG_SLChar_SLPP, Join({U(0x0416), U(0x0041)}), I(1)},
        {KVMOp::SLPChar_CompareG_SLChar_SLPP, Join({U(0xFFE9), U(0x0041)}), I(1)},
        {KVMOp::SLPChar_CompareL_SLChar_SLPP, Join({U(0xFFE9), U(0x0041)}), I(0)},
        {KVMOp::SLPChar_CompareLE_SLChar_SLPP, Join({U(0x41), U(0x41)}), I(1)},
        {KVMOp::SLPChar_CompareGE_SLChar_SLPP, Join({U(0x40), U(0x41)}), I(0)},
        {KVMOp::SLPChar_CompareE_SLChar_SLPP, Join({U(0x0416), U(0x0416)}), I(1)},
        {KVMOp::SLPChar_CompareNE_SLChar_SLPP, Join({U(0x0416), U(0x0016)}), I(1)},
        // ints (and references) are signed
        {KVMOp::SLPInt_CompareL_SLInt_SLPP, Join({I(-1), I(1)}), I(1)},
        {KVMOp::SLPInt_CompareG_SLInt_SLPP, Join({I(INT32_MIN), I(0)}), I(0)},
        {KVMOp::SLPInt_CompareE_SLInt_SLPP, Join({I(0x10000), I(0x10000)}), I(1)},
        {KVMOp::SLPInt_CompareNE_SLInt_SLPP, Join({I(3), I(3)}), I(0)},
        {KVMOp::SLPInt_CompareLE_SLInt_SLPP, Join({I(3), I(3)}), I(1)},
        {KVMOp::SLPInt_CompareGE_SLInt_SLPP, Join({I(2), I(3)}), I(0)},
        // equality with a double allows the tolerance; not-equal is exact
        {KVMOp::SLPDouble_CompareE_SLDouble_SLPP, Join({D(sum), D(0.3)}), I(1)},
        {KVMOp::SLPDouble_CompareNE_SLDouble_SLPP, Join({D(sum), D(0.3)}), I(1)},
        {KVMOp::SLPInt_CompareE_SLDouble_SLPP, Join({I(0), D(-0.0)}), I(1)},
        {KVMOp::SLPInt_CompareNE_SLDouble_SLPP, Join({I(0), D(-0.0)}), I(0)},
        {KVMOp::SLPDouble_CompareE_SLInt_SLPP, Join({D(1.0000000001), I(1)}), I(0)},
        {KVMOp::SLPInt_CompareE_SLDouble_SLPP, Join({I(1), D(1.0000000001)}), I(0)},
        {KVMOp::SLPDouble_CompareE_SLInt_SLPP, Join({D(-0.0), I(0)}), I(1)},
        {KVMOp::SLPDouble_CompareE_SLDouble_SLPP, Join({D(0.0), D(-0.0)}), I(1)},
        {KVMOp::SLPDouble_CompareE_SLInt_SLPP, Join({D(-2147483648.0), I(INT32_MIN)}), I(1)},
        {KVMOp::SLPDouble_CompareNE_SLInt_SLPP, Join({D(1.0), I(1)}), I(0)},
        {KVMOp::SLPDouble_CompareE_SLDouble_SLPP, Join({D(kNaN), D(kNaN)}), I(0)},
        {KVMOp::SLPDouble_CompareNE_SLDouble_SLPP, Join({D(kNaN), D(kNaN)}), I(1)},
        {KVMOp::SLPDouble_CompareL_SLDouble_SLPP, Join({D(kNaN), D(1.0)}), I(0)},
        {KVMOp::SLPDouble_CompareGE_SLDouble_SLPP, Join({D(kNaN), D(1.0)}), I(0)},
        {KVMOp::SLPInt_CompareL_SLDouble_SLPP, Join({I(1), D(1.5)}), I(1)},
        {KVMOp::SLPInt_CompareGE_SLDouble_SLPP, Join({I(2), D(1.5)}), I(1)},
        {KVMOp::SLPInt_CompareLE_SLDouble_SLPP, Join({I(2), D(1.5)}), I(0)},
        {KVMOp::SLPInt_CompareG_SLDouble_SLPP, Join({I(2), D(1.5)}), I(1)},
        {KVMOp::SLPDouble_CompareLE_SLInt_SLPP, Join({D(-0.5), I(0)}), I(1)},
        {KVMOp::SLPDouble_CompareG_SLInt_SLPP, Join({D(-0.5), I(0)}), I(0)},
        {KVMOp::SLPDouble_CompareL_SLInt_SLPP, Join({D(-0.5), I(0)}), I(1)},
        {KVMOp::SLPDouble_CompareGE_SLInt_SLPP, Join({D(0.0), I(0)}), I(1)},
        {KVMOp::SLPDouble_CompareLE_SLDouble_SLPP, Join({D(0.0), D(-0.0)}), I(1)},
        {KVMOp::SLPDouble_CompareG_SLDouble_SLPP, Join({D(kInf), D(1e308)}), I(1)},
        // bools compare their stored words
        {KVMOp::SLPBool_CompareE_SLBool_SLPP, Join({I(1), I(2)}), I(0)},
        {KVMOp::SLPBool_CompareNE_SLBool_SLPP, Join({I(1), I(2)}), I(1)},
        {KVMOp::SLPBool_CompareE_SLBool_SLPP, Join({I(0), I(0)}), I(1)},
    });
}

TEST(ArithmeticOps, ANaNDivisorDividesInsteadOfRaising) {
    KInstructionHarness h;
    // The eight reserved bytes come first, so the quotient is read from the start of the stack
    // afterwards.
    h.Push(Join({Reserved(8), I(1), D(kNaN)}));
    // Returning the instruction's length shows that execution goes on with the next instruction
    // rather than into a raise.
    EXPECT_EQ(h.Execute(KVMOp::E_SLPInt_Divide_SLDouble_SLPP), 8);
    EXPECT_TRUE(std::isnan(ReadF64(h.Stack().data())));
}

// Each operand pairing of the division is given a zero, one of them -0.0. A raise must leave the
// reserved bytes and operands alone, push its own frame on top and send IP to the constructor of
// the exception class.
TEST(ArithmeticOps, AZeroDivisorRaisesDivideByZeroAndLeavesTheResultAreaAlone) {
    const struct {
        KVMOp op;
        KBytes operands;
    } cases[] = {
        {KVMOp::E_SLPInt_Divide_SLInt_SLPP, Join({I(7), I(0)})},
        {KVMOp::E_SLPInt_Divide_SLDouble_SLPP, Join({I(7), D(-0.0)})},
        {KVMOp::E_SLPDouble_Divide_SLInt_SLPP, Join({D(7.0), I(0)})},
        {KVMOp::E_SLPDouble_Divide_SLDouble_SLPP, Join({D(7.0), D(0.0)})},
    };
    for (const auto &c : cases) {
        KInstructionHarness h;
        // The address lies in the harness code area but well past the instruction under test, so
        // it can be told apart from the route at offset 40.
        const uint32_t constructor = h.CodeAddr() + 128;
        h.Env().RaisedClasses[static_cast<uint32_t>(KRaisedException::DivideByZero)] = {16, constructor};
        // The route is a 32-bit operand directly after the opcode byte. It is relative to the
        // code, and the frame is expected to hold the absolute address, CodeAddr() + 40.
        WriteI32(h.Code() + 1, 40);  // the route
        const KBytes before = Join({Reserved(8), c.operands});
        h.Push(before);
        // BP is read before the raise, because the frame has to save the old value.
        const uint32_t bp = h.Regs().BP;
        // The returned length isn't checked here; control is judged by IP at the end of the loop
        // body.
        h.Execute(c.op);

        // The raise frame [object, route, BP] lies on top of the untouched stack.
        const KBytes after = h.Stack();
        // Three 4-byte words are added. This is an ASSERT because the reads below would run past
        // the vector if the frame were missing.
        ASSERT_EQ(after.size(), before.size() + 12) << VMOpInfo(c.op).Name;
        EXPECT_EQ(KBytes(after.begin(), after.begin() + before.size()), before);
        const uint8_t *frame = after.data() + before.size();
        const uint32_t object = ReadU32(frame);
        // The new object is both in the frame and in DP.
        EXPECT_EQ(object, h.Regs().DP);
        // The single count belongs to the reference held by the raise; a second one would keep the
        // object alive after it is dropped.
        EXPECT_EQ(ReadI32(KCage::Host(object) + kObjRefCount), 1);
        EXPECT_EQ(ReadU32(frame + 4), h.CodeAddr() + 40);
        EXPECT_EQ(ReadU32(frame + 8), bp);
        EXPECT_EQ(h.Regs().IP, KCage::Host(constructor));
    }
}

// These instructions work on memory and not on the stack. Int steps wrap at both ends, and
// subtracting INT32_MIN from 1 gives 2^31 + 1, which wraps to INT32_MIN + 1.
TEST(ArithmeticOps, IncrementsChangeTheVariableAtDPInPlace) {
    const struct {
        KVMOp op;
        int32_t value;  // the operand Value, where there is one
        KBytes before, after;
    } cases[] = {
        {KVMOp::DPDrf_IntInc, 0, I(INT32_MAX), I(INT32_MIN)},
        {KVMOp::DPDrf_IntDec, 0, I(0), I(-1)},
        {KVMOp::DPDrf_DoubleInc, 0, D(0.5), D(1.5)},
        {KVMOp::DPDrf_DoubleDec, 0, D(0.5), D(-0.5)},
        {KVMOp::DPDrf_IntAddValue, 100, I(-1), I(99)},
        {KVMOp::DPDrf_IntSubtractValue, INT32_MIN, I(1), I(INT32_MIN + 1)},
    };
    for (const auto &c : cases) {
        KInstructionHarness h;
        // Two bytes past an aligned block, even an int is misaligned. The 16 bytes still hold an
        // 8-byte double, which ends at offset 10.
        const uint32_t variable = KCage::Heap().Allocate(16) + 2;  // any alignment
        // Copying by bytes avoids a misaligned typed access in the test itself.
        std::memcpy(KCage::Host(variable), c.before.data(), c.before.size());
        // The operand is at byte 4 of the instruction. It is written for each case, with 0 for the
        // instructions that have none.
        WriteI32(h.Code() + 4, c.value);
        h.Regs().DP = variable;
        EXPECT_EQ(h.Execute(c.op), kVMOpSize[VMOpByte(c.op)]);
        EXPECT_EQ(KBytes(KCage::Host(variable), KCage::Host(variable) + c.after.size()), c.after)
            << VMOpInfo(c.op).Name;
    }
}

// The stack grows from 4 to 6 bytes, so units are not padded to a word and SP may stop being a
// multiple of four. The low byte comes first.
TEST(ArithmeticOps, PushCharPushesOneUnitOfTwoBytes) {
    KInstructionHarness h;
    WriteU16(h.Code() + 2, 0x0416);
    h.Push(I(9));
    EXPECT_EQ(h.Execute(KVMOp::PushChar), 4);
    EXPECT_EQ(h.Stack(), Join({I(9), KBytes{0x16, 0x04}}));
}

// ---- Through images: the run loop dispatches the same handlers ------------------------------

class ArithmeticPrograms : public RunTest {
protected:
    // Runs the program and expects it to end normally with `result`.
    void ExpectResult(KTestProgram &p, int32_t result) {
        // The outcome is checked twice, as the returned int and as the line the run prints, so the
        // two can't drift apart.
        const KRunOutcome outcome = RunImage(p.Build());
        EXPECT_EQ(outcome.Result, result);
        EXPECT_EQ(outcome.Output, OkLine(result));
    }
};

// A program returns a single int, so it is built and run once per word: 12 bytes below the top
// lies the sum, 8 below the left operand, 4 below the right one.
TEST_F(ArithmeticPrograms, IntAddLeavesItsResultTwelveBytesBelowSPAndTheOperandsInPlace) {
    const struct {
        uint32_t below;
        int32_t word;
    } words[] = {{12, 12}, {8, 5}, {4, 7}};
    for (const auto &w : words) {
        KTestProgram p;
        // Minus one differs from the expected sum, so an addition that wrote nowhere or elsewhere
        // would show.
        p.b.Op(KVMOp::PushInt).I32(-1);  // the result area
        p.b.Op(KVMOp::PushInt).I32(5);
        p.b.Op(KVMOp::PushInt).I32(7);
        p.b.Op(KVMOp::SLPInt_Add_SLInt_SLPP);
        // The last argument equals the bytes on the stack, three pushes of four.
        EmitReturnWordBelowTop(p.b, w.below, 12);
        ExpectResult(p, w.word);
    }
}

// The double is fetched as two words in two runs. 3.5 has the bits 0x400C000000000000, so the low
// word is 0 and the high word 0x400C0000; the negative quotient differs in the top bit of the high
// word.
TEST_F(ArithmeticPrograms, IntDivisionGivesADouble) {
    const struct {
        int32_t left, right;
        double quotient;
    } cases[] = {{7, 2, 3.5}, {-7, 2, -3.5}};
    for (const auto &c : cases) {
        for (uint32_t half = 0; half < 2; ++half) {
            KTestProgram p;
            // Eight bytes for the quotient, which with the two ints makes the 16 bytes named
            // below.
            p.b.Op(KVMOp::PushNulls).U32(8);
            p.b.Op(KVMOp::PushInt).I32(c.left);
            p.b.Op(KVMOp::PushInt).I32(c.right);
            // The label is used before it is bound. It leads to the exit for unhandled exceptions,
            // so an unexpected raise can't pass as a normal result.
            const KLabel route = p.b.NewLabel();
            p.b.Op(KVMOp::E_SLPInt_Divide_SLInt_SLPP).To(route);
            // The low word lies 16 bytes below the top and the high word 12, matching the order in
            // which memcpy fills words on a little-endian host.
            EmitReturnWordBelowTop(p.b, 16 - 4 * half, 16);
            p.b.Bind(route);
            p.b.Op(KVMOp::UnhandledExceptionExit);
            uint32_t words[2];
            std::memcpy(words, &c.quotient, sizeof words);
            ExpectResult(p, static_cast<int32_t>(words[half]));
        }
    }
}

TEST_F(ArithmeticPrograms, DividingAnIntByMinusZeroRaisesDivideByZeroAtTheRoute) {
    KTestProgram p;
    // Two recognisable words fill the area where the quotient would go, so an early write by the
    // handler would destroy 0x1234.
    p.b.Op(KVMOp::PushInt).I32(0x1234);  // the result area, 8 bytes
    p.b.Op(KVMOp::PushInt).I32(0x5678);
    p.b.Op(KVMOp::PushInt).I32(7);
    p.b.Op(KVMOp::PushDouble).F64(-0.0);
    const KLabel route = p.b.NewLabel();
    p.b.Op(KVMOp::E_SLPInt_Divide_SLDouble_SLPP).To(route);
    // Reaching this exit would mean that the division went through, and the run would then not end
    // with the expected result.
    p.b.Op(KVMOp::UnhandledExceptionExit);  // not reached

    // At the route the pending exception is a DivideByZero and the result area is as it was.
    p.b.Bind(route);
    // An exception of another class jumps to the unhandled exit, which keeps a wrong raise from
    // returning 0x1234.
    const KLabel wrongClass = p.b.NewLabel();
    // This word receives the answer of Exception_Is. The conditional jump reads it after the
    // exception is dropped and removes it.
    p.b.Op(KVMOp::PushInt).I32(0);
    p.b.Op(KVMOp::Exception_Is).Ref(p.b.ClassPointer(p.raised[static_cast<uint32_t>(KRaisedException::DivideByZero)]));
    p.b.Op(KVMOp::Exception_Drop);
    p.b.Op(KVMOp::SLBoolDrf_FalseJump__Remove).To(wrongClass);
    // With the exception and the answer gone, the stack again holds 4 + 4 + 4 + 8 = 20 bytes, and
    // the word at the bottom is the first one pushed.
    EmitReturnWordBelowTop(p.b, 20, 20);
    p.b.Bind(wrongClass);
    p.b.Op(KVMOp::UnhandledExceptionExit);
    ExpectResult(p, 0x1234);
}

TEST_F(ArithmeticPrograms, PushCharEncodesAUnitAtByteTwoAndPushesTwoBytes) {
    KTestProgram p;
    p.b.Op(KVMOp::PushInt).I32(-1);  // the int area of the cast
    const KLabel push = p.b.Here();
    p.b.Op(KVMOp::PushChar).U16(0x0416);
    p.b.Op(KVMOp::SLChar_CastInt_SLP);
    // Four bytes for the int and two for the unit give 6, the place of the cast's result and the
    // whole depth.
    EmitReturnWordBelowTop(p.b, 6, 6);
    const std::vector<uint8_t> image = p.Build();
    // The label's position counts from the start of the code, so the offset of the code within the
    // image has to be added.
    const uint32_t at = p.b.CodeOffset() + p.b.LabelPosition(push);
    // The unit takes bytes 2 and 3 with the low byte first; byte 1 is zero.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + at, image.begin() + at + 4),
              (std::vector<uint8_t>{0x3C, 0x00, 0x16, 0x04}));
    const KRunOutcome outcome = RunImage(image);
    EXPECT_EQ(outcome.Result, 0x0416);
    EXPECT_EQ(outcome.Output, OkLine(0x0416));
}

}  // namespace
