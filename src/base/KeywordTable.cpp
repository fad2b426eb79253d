#include "base/KeywordTable.h"

#include <array>
#include <utility>

#include "core/Localization.h"

namespace {

// The words of each row, [0] Russian and [1] English, named after the row. Constant data: nothing
// here waits for dynamic initialisation.
#define TOVIC_KEYWORD(name, use, russian, english) constexpr const char16_t *Words##name[2] = {russian, english};
#define TOVIC_KEYWORD_TWO(name, use, russian, english, russianSecond, englishSecond)                                   \
    TOVIC_KEYWORD(name, use, russian, english)                                                                         \
    constexpr const char16_t *SecondWords##name[2] = {russianSecond, englishSecond};
#include "base/KeywordRows.def"

constexpr KKeywordDefinition Rows[KeywordRowCount] = {
#define TOVIC_KEYWORD(name, use, russian, english) {Words##name, nullptr, KKeywordUse::use == KKeywordUse::Value},
#define TOVIC_KEYWORD_TWO(name, use, russian, english, russianSecond, englishSecond)                                   \
    {Words##name, SecondWords##name, KKeywordUse::use == KKeywordUse::Value},
#include "base/KeywordRows.def"
};

// The reserved rows by the first unit of their words: one slot per ASCII unit, one per unit of the
// Cyrillic block U+0400..U+047F, and one shared by every other unit.
constexpr int FirstUnitSlotCount = 128 + 128 + 1;

constexpr int FirstUnitSlot(char16_t unit) noexcept {
    if (unit < 128) return unit;
    if (unit >= 0x0400 && unit < 0x0480) return 128 + (unit - 0x0400);
    return 256;
}

constexpr std::array<KReservedRowSet, FirstUnitSlotCount> ReservedByFirstUnit = [] {
    std::array<KReservedRowSet, FirstUnitSlotCount> table{};
    for (int bit = 0; bit < ReservedKeywordCount; ++bit)
        for (int language = 0; language < 2; ++language) {
            const char16_t first = Rows[ReservedKeywordRows[size_t(bit)]].Words[language][0];
            // An empty word would stand anywhere; a table holding one does not compile.
            if (first == 0) throw "a reserved word is empty";
            table[FirstUnitSlot(first)] |= KReservedRowSet(1) << bit;
        }
    return table;
}();

}  // namespace

KReservedRowSet ReservedRowsStartingWith(char16_t unit) noexcept { return ReservedByFirstUnit[FirstUnitSlot(unit)]; }

// Constant-initialised empty list; InitKeywordTable fills it.
constinit KList<KKeywordDefinition, int> Keywords;

void InitKeywordTable() {
    KList<KKeywordDefinition, int> &table = Keywords;
    if (table.Count() < KeywordRowCount && table.Capacity() < KeywordRowCount)
        table.SetCapacity(KeywordRowCount);
    table.SetCount(KeywordRowCount);
    for (int row = 0; row < KeywordRowCount; ++row)
        table[row] = Rows[row];
}

UString GetKeywordText(int row, int language) {
    const KKeywordDefinition &definition = Keywords[row];
    UString text(definition.Words[language]);
    if (definition.SecondWords != nullptr)
        text = std::move(text) + UString(u" ") + UString(definition.SecondWords[language]);
    return text;
}

UString KeywordText(int row) { return GetKeywordText(row, MessageLanguage); }
