// The operator ids: every operator of the language is one row of the parser's operator table
// (parser/OperatorTable.h), and everywhere else (parsed expressions, operator declarations, the
// model's built-in members, the expression compiler's operator stack) an operator is named by its row
// number, the operator id. Sets of operators are KOperatorSet, one bit per id.
#pragma once

#include <cstdint>
#include <limits>

// Operator ids (the rows of the table) and the expression tokens that share their numbering.
enum KOperatorId : int {
    OpEqual = 0,
    OpNotEqual = 1,
    OpLessEqual = 2,
    OpGreaterEqual = 3,
    OpLogicalAnd = 4,
    OpLogicalOr = 5,
    OpPreIncrement = 6,
    OpPostIncrement = 7,
    OpPreDecrement = 8,
    OpPostDecrement = 9,
    OpMember = 10,
    OpIndex = 11,
    OpNot = 12,
    OpUnaryPlus = 13,
    OpUnaryMinus = 14,
    OpMultiply = 15,
    OpDivide = 16,
    OpAdd = 17,
    OpSubtract = 18,
    OpLess = 19,
    OpGreater = 20,
    OpBitAnd = 21,
    OpBitOr = 22,
    OpAssign = 23,
    OpDereference = 24,
    OpAddressOf = 25,
    OpOpenParen = 26,
    OpCloseParen = 27,
    OpConditional = 28,
    OpIs = 29,
    OpCast = 30,
    OpMetatype = 31,
    OperationCount = 32,
    // Expression tokens beyond the operators.
    TokenName = 32,
    TokenConstant = 33,
    TokenCallBracket = 34,
    TokenEndWord = 35,
    // No operator (also "no twin").
    OpNone = 38,
};

// A set of operator ids, bit `id` for the row `id`. The expression tokens beyond the operators share
// the numbering, so a set of allowed expression tokens is one too: 64 bits leave room for rows
// beyond the 32 of today and the tokens after them.
using KOperatorSet = uint64_t;
inline constexpr int OperatorSetBits = std::numeric_limits<KOperatorSet>::digits;
static_assert(OperationCount <= TokenName && TokenEndWord < OperatorSetBits,
              "the operator ids and expression tokens are distinct bits of a KOperatorSet");

constexpr KOperatorSet OperatorBit(int id) noexcept { return KOperatorSet(1) << id; }
