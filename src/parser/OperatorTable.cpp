#include "parser/OperatorTable.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "base/ScriptEngine.h"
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
// The rows (bit id for row id) whose symbol begins with each ASCII unit; every symbol does.
constexpr std::array<KOperatorSet, 128> RowsByFirstUnit = [] {
    std::array<KOperatorSet, 128> table{};
    for (int id = 0; id < OperationCount; ++id) {
        const char16_t *symbol = Rows[id].Symbol;
        if (symbol == nullptr) continue;
        // A symbol outside the table would never be tried; a table holding one does not compile.
        if (symbol[0] == 0 || symbol[0] >= 128) throw "an operator symbol is empty or not ASCII";
        table[symbol[0]] |= OperatorBit(id);
    }
    return table;
}();

}  // namespace

KExpressionEngine::KExpressionEngine(int *objectsSize) : objectsSize(objectsSize) { InitOperationTable(); }

void MakeOperatorTable(KScriptEngine &engine) {
    auto table = std::make_unique<KExpressionEngine>(&engine.ObjsSize);
    engine.ExpressionEngine =
        KOwnedByLayer<KExpressionEngine>(table.release(), [](KExpressionEngine *made) { delete made; });
}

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
    if (at >= reader.TextEnd || *at >= 128) return OpNone;
    // Only the rows whose symbol begins with the unit here can match; they are tried in id order.
    for (KOperatorSet rows = RowsByFirstUnit[*at]; rows != 0; rows &= rows - 1) {
        const int id = std::countr_zero(rows);
        const char16_t *symbol = operations[id].Symbol;
        const int length = ReaderUnits::TextLengthAt(at, reader.TextEnd, symbol);
        if (length < 0 || ReaderUnits::RunsIntoName(symbol, length, at + length, reader.TextEnd)) continue;
        ReaderUnits::Advance(reader.Position, length);
        reader.LastToken.End = reader.Position;
        return id;
    }
    return OpNone;
}
