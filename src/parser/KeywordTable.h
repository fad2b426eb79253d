// The bilingual keyword table. A row number is the identity of a word throughout the system: the
// lexer matches words by row, messages print a row's word in the message language, and the program
// model uses rows as the kinds of its objects. Rows 0 to 38 are reserved words; 39 to 47 value
// words; 48 to 61 only name kinds of entities in messages.
#pragma once

#include "core/Kstrings.h"

inline constexpr int KeywordRowCount = 62;
// Rows 0 .. LastReservedKeywordRow hold the reserved words.
inline constexpr int LastReservedKeywordRow = 38;

// Fills KCode::Keywords with its 62 rows; count and capacity are then 62. Calling it again writes
// the same rows again.
void InitKeywordTable();

// The row's word in `language` (LanguageRussian or LanguageEnglish); for the "else if" row both
// words joined by a blank. A row outside the table throws the list's index error.
UString GetKeywordText(int row, int language);
