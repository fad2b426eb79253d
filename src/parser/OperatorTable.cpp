#include "parser/OperatorTable.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "base/CharacterClasses.h"
#include "base/ScriptEngine.h"
#include "parser/Code.h"
#include "parser/ReaderUnits.h"

namespace {

// Whether the reader, trying `earlier` first, would take it where `later` stands: `later` begins
// with it and goes on, and not as a word running on into a name ("is" does not end "isa").
constexpr bool Shadows(const char16_t *earlier, const char16_t *later) {
    int length = 0;
    for (; earlier[length] != 0; ++length)
        if (later[length] != earlier[length]) return false;
    return later[length] != 0 && !(IsWordUnit(earlier[length - 1]) && IsWordUnit(later[length]));
}

// The rows (bit id for row id) whose symbol begins with each ASCII unit; every symbol does.
constexpr std::array<KOperatorSet, 128> RowsByFirstUnit = [] {
    std::array<KOperatorSet, 128> table{};
    for (int id = 0; id < OperationCount; ++id) {
        const char16_t *symbol = OperatorRows[id].Symbol;
        if (symbol == nullptr) continue;
        // A symbol outside the table would never be tried, and one after a shorter symbol that
        // begins it never matched: a table holding either does not compile.
        if (symbol[0] == 0 || symbol[0] >= 128) throw "an operator symbol is empty or not ASCII";
        for (int earlier = 0; earlier < id; ++earlier) {
            const char16_t *before = OperatorRows[earlier].Symbol;
            if (before != nullptr && Shadows(before, symbol))
                throw "a symbol stands after a shorter one it begins with";
        }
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
    for (int id = 0; id < OperationCount; ++id) operations[id] = OperatorRows[id];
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
