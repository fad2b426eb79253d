// The operator table: every operator of the language is one row of a fixed table, written once in
// base/OperatorRows.def; the row number is the operator id (base/OperatorIds.h), by which
// everything else names an operator.
#pragma once

#include <cstdint>
#include <iterator>

#include "base/OperatorIds.h"
#include "core/Klist.h"

class KCode;
class KScriptEngine;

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

// The rows in id order.
inline constexpr KExpOperation OperatorRows[] = {
#define TOVIC_OPERATOR(name, symbol, level, kind, associativity, overloadable, twin)                                   \
    {Op##name, symbol, level, KExpOperation::kind, KExpOperation::associativity, overloadable, twin},
#include "base/OperatorRows.def"
};
static_assert(std::size(OperatorRows) == OperationCount);

// The operators whose rows are of `kind`, one bit each.
constexpr KOperatorSet OperatorsOfKind(int kind) noexcept {
    KOperatorSet set = 0;
    for (const KExpOperation &row : OperatorRows)
        if (row.Kind == kind) set |= OperatorBit(row.Id);
    return set;
}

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

// Gives the engine its operator table, lent the engine's ObjsSize; the engine frees it when it goes.
// The pipeline calls it for a compile, before the first source is read.
void MakeOperatorTable(KScriptEngine &engine);
