#include "parser/OperatorTable.h"

#include "parser/Code.h"
#include "parser/ReaderUnits.h"

namespace {
using Op = KExpOperation;

// The rows in id order: symbol, level, kind, associativity, overloadable, twin.
constexpr struct {
    const char16_t *Symbol;
    int8_t Level;
    int Kind;
    int Associativity;
    bool Overloadable;
    int Twin;
} Rows[OperationCount] = {
    {u"==", 8, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"!=", 8, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"<=", 7, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u">=", 7, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"&&", 12, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"||", 13, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"++", 2, Op::KindPrefix, Op::RightToLeft, false, OpPostIncrement},
    {u"++", 2, Op::KindPostfix, Op::RightToLeft, false, OpPreIncrement},
    {u"--", 2, Op::KindPrefix, Op::RightToLeft, false, OpPostDecrement},
    {u"--", 2, Op::KindPostfix, Op::RightToLeft, false, OpPreDecrement},
    {u".", 1, Op::KindInfix, Op::LeftToRight, false, OpNone},
    {u"[", 1, Op::KindInfix, Op::LeftToRight, false, OpNone},
    {u"!", 2, Op::KindPrefix, Op::RightToLeft, true, OpNone},
    {u"+", 2, Op::KindPrefix, Op::RightToLeft, true, OpAdd},
    {u"-", 2, Op::KindPrefix, Op::RightToLeft, true, OpSubtract},
    {u"*", 4, Op::KindInfix, Op::LeftToRight, true, OpDereference},
    {u"/", 4, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"+", 5, Op::KindInfix, Op::LeftToRight, true, OpUnaryPlus},
    {u"-", 5, Op::KindInfix, Op::LeftToRight, true, OpUnaryMinus},
    {u"<", 7, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u">", 7, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"&", 9, Op::KindInfix, Op::LeftToRight, true, OpAddressOf},
    {u"|", 11, Op::KindInfix, Op::LeftToRight, true, OpNone},
    {u"=", 15, Op::KindInfix, Op::RightToLeft, false, OpNone},
    {u"*", 2, Op::KindPrefix, Op::RightToLeft, false, OpMultiply},
    {u"&", 2, Op::KindPrefix, Op::RightToLeft, false, OpBitAnd},
    {u"(", 100, Op::KindBracket, Op::LeftToRight, false, TokenCallBracket},
    {u")", -1, Op::KindBracket, Op::AssociativityNone, false, OpNone},
    {u"?", 14, Op::KindTernary, Op::LeftToRight, false, OpNone},
    {u"is", 3, Op::KindInfix, Op::LeftToRight, false, OpNone},
    {nullptr, 2, Op::KindPrefix, Op::RightToLeft, false, OpNone},
    {u"metatype", 2, Op::KindPrefix, Op::RightToLeft, false, OpNone},
};
}  // namespace

KExpressionEngine::KExpressionEngine(int *objectsSize) : objectsSize(objectsSize) { InitOperationTable(); }

void KExpressionEngine::InitOperationTable() {
    operations.SetCount(OperationCount);
    for (int id = 0; id < OperationCount; ++id) {
        const auto &row = Rows[id];
        operations[id] = {id, row.Symbol, row.Level, row.Kind, row.Associativity, row.Overloadable, row.Twin};
    }
}

int KExpressionEngine::MatchOperation(KCode &reader) const {
    reader.SkipBlanks();
    reader.LastToken.Begin = reader.Position;
    const char16_t *at = reader.Position.Pointer;
    const int count = operations.Count();
    for (int id = 0; id < count; ++id) {
        const char16_t *symbol = operations[id].Symbol;
        if (symbol == nullptr) continue;
        const int length = ReaderUnits::TextLengthAt(at, reader.TextEnd, symbol);
        if (length < 0 || ReaderUnits::RunsIntoName(symbol, length, at + length, reader.TextEnd)) continue;
        ReaderUnits::Advance(reader.Position, length);
        reader.LastToken.End = reader.Position;
        return id;
    }
    return OpNone;
}
