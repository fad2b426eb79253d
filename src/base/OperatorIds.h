// The operator ids: every operator of the language is one row of the parser's operator table
// (the rows in base/OperatorRows.def, the table in parser/OperatorTable.h), and everywhere else
// (parsed expressions, operator declarations, the model's built-in members, the expression
// compiler's operator stack) an operator is named by its row number, the operator id. Sets of
// operators are KOperatorSet, one bit per id.
#pragma once

#include <cstdint>
#include <limits>

// Operator ids (the rows of the table, Op<name>) and the expression tokens numbered after them.
enum KOperatorId : int {
#define TOVIC_OPERATOR(name, symbol, level, kind, associativity, overloadable, twin) Op##name,
#include "base/OperatorRows.def"
    OperationCount,
    // Expression tokens beyond the operators.
    TokenName = OperationCount,
    TokenConstant,
    TokenCallBracket,
    TokenEndWord,
    // No operator (also "no twin"), and no expression token: the number after the tokens.
    OpNone,
};

// A set of operator ids, bit `id` for the row `id`. The expression tokens beyond the operators share
// the numbering, so a set of allowed expression tokens is one too: the rows, the tokens after them
// and OpNone must fit its 64 bits, which the check below asks of the table.
using KOperatorSet = uint64_t;
inline constexpr int OperatorSetBits = std::numeric_limits<KOperatorSet>::digits;
static_assert(OpNone > TokenEndWord && OpNone < OperatorSetBits,
              "the operator ids, the expression tokens and OpNone are distinct bits of a KOperatorSet");

constexpr KOperatorSet OperatorBit(int id) noexcept { return KOperatorSet(1) << id; }
