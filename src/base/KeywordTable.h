// The bilingual keyword table. A row number is the identity of a word throughout the system: the
// lexer matches words by row and messages print a row's word in the message language (a kind of
// the program model names its row through KindKeywordRow). The reserved words come first (up to
// LastReservedKeywordRow), then the value words (RowValue to RowNull), then the words that only
// name kinds of entities in messages (RowKindEnumItem to RowKindVirtualMethod).
#pragma once

#include <cstdint>

#include "core/Klist.h"
#include "core/Kstrings.h"

inline constexpr int KeywordRowCount = 62;
// Rows 0 .. LastReservedKeywordRow hold the reserved words.
inline constexpr int LastReservedKeywordRow = 38;

// The rows the compiler acts on, by name.
namespace keyword_rows {
enum : int {
    RowNamespace = 0,
    RowClass = 1,
    RowPartial = 2,
    RowStruct = 3,
    RowSealed = 4,
    RowFunction = 5,
    RowProcedure = 6,
    RowReturn = 7,
    RowFor = 8,
    RowBreak = 9,
    RowContinue = 10,
    RowIf = 11,
    RowElseIf = 12,
    RowElse = 13,
    RowOpenBrace = 14,
    RowCloseBrace = 15,
    RowTry = 16,
    RowException = 17,
    RowFinally = 18,
    RowThrow = 19,
    RowPrivate = 20,
    RowProtected = 21,
    RowPublic = 22,
    RowStatic = 23,
    RowVirtual = 24,
    RowOverride = 25,
    RowHide = 26,
    RowOperator = 27,
    RowExplicit = 28,
    RowEnum = 29,
    RowEvent = 30,
    RowLibrary = 32,
    RowMethod = 34,
    RowRead = 35,
    RowWrite = 36,
    RowRef = 37,
    RowOut = 38,
    RowValue = 39,
    RowGlobal = 40,
    RowThis = 41,
    RowResult = 42,
    RowTrue = 43,
    RowFalse = 44,
    RowYes = 45,
    RowNo = 46,
    RowNull = 47,
    // The words that name kinds of entities in messages.
    RowKindEnumItem = 48,
    RowKindField = 49,
    RowKindStaticField = 50,
    RowKindProperty = 51,
    RowKindIndexer = 52,
    RowKindTemplate = 53,
    RowKindLocal = 54,
    RowKindNestedClass = 55,
    RowKindNestedEvent = 56,
    RowKindNestedEnum = 57,
    RowKindTemplateParam = 58,
    RowKindMethod = 59,
    RowKindStaticMethod = 60,
    RowKindVirtualMethod = 61,
};
}  // namespace keyword_rows

// The reserved rows (bit r for row r) of which a word may begin with `unit`: every row whose
// Russian or English word does, perhaps a few more. The lexer tries only these rows, in row order.
uint64_t ReservedRowsStartingWith(char16_t unit) noexcept;

// One row of the keyword table: the row's word, [0] Russian and [1] English, and a second word
// that must follow it (only the "else if" row). Value words are the rows RowValue to RowNull.
struct KKeywordDefinition {
    const char16_t *const *Words;
    const char16_t *const *SecondWords;
    bool ValueWord;
};

// The bilingual keyword table: empty until InitKeywordTable fills its 62 rows.
extern KList<KKeywordDefinition, int> Keywords;

// Fills Keywords with its 62 rows; count and capacity are then 62. Calling it again writes
// the same rows again.
void InitKeywordTable();

// The row's word in `language` (LanguageRussian or LanguageEnglish); for the "else if" row both
// words joined by a blank. A row outside the table throws the list's index error.
UString GetKeywordText(int row, int language);
// The row's word in the message language of the moment.
UString KeywordText(int row);
