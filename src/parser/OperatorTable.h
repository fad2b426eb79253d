// The operator table: every operator of the language is one row of a fixed table of 32 rows, and
// everywhere else (parsed expressions, operator declarations, the expression compiler's operator
// stack) an operator is named by its row number, the operator id. Sets of operators are
// KOperatorSet, one bit per id.
#pragma once

#include <cstdint>
#include <limits>

#include "core/Klist.h"

class KCode;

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

// One row of the table.
struct KExpOperation {
    enum : int { KindBracket = 0, KindPrefix = 1, KindPostfix = 2, KindInfix = 3, KindTernary = 4 };
    enum : int { AssociativityNone = 0, RightToLeft = 1, LeftToRight = 2 };

    int Id;                  // equal to the row's index
    const char16_t *Symbol;  // as written; null for the cast, which has no written form
    int8_t Level;            // precedence, compared signed: a smaller level binds tighter
    int Kind;
    int Associativity;
    bool Overloadable;  // a class may declare it
    int Twin;           // the row with the same symbol in the other position, OpNone for none
};

// The operator table of one compile. It also lends the expression parser the engine's running size
// of the objects area, to which every string constant adds its room.
class KExpressionEngine {
public:
    // What a caller of the expression parser asks for (parser/ExpressionParser.h).
    struct KParseRequest;

    explicit KExpressionEngine(int *objectsSize);
    KExpressionEngine(const KExpressionEngine &) = delete;
    KExpressionEngine &operator=(const KExpressionEngine &) = delete;

    // Recognises an operator symbol at the reader's position after blanks and comments, consumes it
    // and records it as the last token. The first matching row wins, so a two-unit symbol beats its
    // one-unit prefix and a symbol with two readings is found as its lower id; word symbols ("is",
    // "metatype") match only as whole words. OpNone when nothing matches (the position then stays
    // after the blanks and the last token's end is left as it was). Never reports.
    int MatchOperation(KCode &reader) const;

    const KExpOperation &Operation(int id) const { return operations[id]; }
    int RowCount() const noexcept { return operations.Count(); }
    int *ObjectsSize() const noexcept { return objectsSize; }

private:
    void InitOperationTable();

    int *objectsSize;
    KList<KExpOperation, int> operations;
};
