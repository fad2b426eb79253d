// The bilingual keyword table. A row number is the identity of a word throughout the system: the
// lexer matches words by row and messages print a row's word in the message language (a kind of
// the program model names its row through KindKeywordRow). The rows are those of KeywordRows.def, in
// its order; code names a row keyword_rows::Row<name>, never by its number.
#pragma once

#include <array>
#include <cstdint>

#include "core/Klist.h"
#include "core/Kstrings.h"

// What a row's word is (KeywordRows.def): a reserved word, a value word or a kind name.
enum class KKeywordUse : uint8_t { Reserved, Value, KindName };

// The rows by name.
namespace keyword_rows {
enum : int {
#define TOVIC_KEYWORD(name, use, russian, english) Row##name,
#include "base/KeywordRows.def"
};
}  // namespace keyword_rows

// Each row's use, by row.
inline constexpr KKeywordUse KeywordRowUses[] = {
#define TOVIC_KEYWORD(name, use, russian, english) KKeywordUse::use,
#include "base/KeywordRows.def"
};

inline constexpr int KeywordRowCount = int(sizeof KeywordRowUses / sizeof KeywordRowUses[0]);

constexpr bool IsReservedKeywordRow(int row) noexcept {
    return row >= 0 && row < KeywordRowCount && KeywordRowUses[row] == KKeywordUse::Reserved;
}

// How many rows are reserved.
inline constexpr int ReservedKeywordCount = [] {
    int count = 0;
    for (KKeywordUse use : KeywordRowUses) count += use == KKeywordUse::Reserved;
    return count;
}();

// A set of reserved rows: bit i stands for ReservedKeywordRows[i], the i-th reserved row in row
// order, so the lowest bit set is the row the lexer tries first.
using KReservedRowSet = uint64_t;
static_assert(ReservedKeywordCount <= 64, "a reserved row is one bit of a KReservedRowSet");

// The reserved rows in row order, the order in which the lexer tries them.
inline constexpr std::array<int, ReservedKeywordCount> ReservedKeywordRows = [] {
    std::array<int, ReservedKeywordCount> rows{};
    int next = 0;
    for (int row = 0; row < KeywordRowCount; ++row)
        if (IsReservedKeywordRow(row)) rows[size_t(next++)] = row;
    return rows;
}();

// The highest reserved row.
inline constexpr int LastReservedKeywordRow = ReservedKeywordRows[ReservedKeywordCount - 1];

// The reserved rows of which a word may begin with `unit`: every row whose Russian or English word
// does, perhaps a few more. The lexer tries only these rows, in row order.
KReservedRowSet ReservedRowsStartingWith(char16_t unit) noexcept;

// One row of the keyword table: the row's word, [0] Russian and [1] English, and a second word
// that must follow it (only the "else if" row), and whether the word is a value word.
struct KKeywordDefinition {
    const char16_t *const *Words;
    const char16_t *const *SecondWords;
    bool ValueWord;
};

// The bilingual keyword table: empty until InitKeywordTable fills its KeywordRowCount rows.
extern KList<KKeywordDefinition, int> Keywords;

// Fills Keywords with its rows; count and capacity are then KeywordRowCount. Calling it again
// writes the same rows again.
void InitKeywordTable();

// The row's word in `language` (LanguageRussian or LanguageEnglish); for the "else if" row both
// words joined by a blank. A row outside the table throws the list's index error.
UString GetKeywordText(int row, int language);
// The row's word in the message language of the moment.
UString KeywordText(int row);
