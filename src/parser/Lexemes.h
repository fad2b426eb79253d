// The punctuation words and the lexeme sets of KCode by name. Each word is one object for the whole
// program: KCode::Lexemes and the sets hold these very pointers, so a matched word is told apart by
// comparing it with them.
#pragma once

#include "parser/Code.h"

namespace lexemes {

inline constexpr char16_t Assign[] = u"=";
inline constexpr char16_t Comma[] = u",";
inline constexpr char16_t Semicolon[] = u";";
inline constexpr char16_t Colon[] = u":";
inline constexpr char16_t Dot[] = u".";
inline constexpr char16_t OpenBrace[] = u"{";
inline constexpr char16_t CloseBrace[] = u"}";
inline constexpr char16_t OpenParen[] = u"(";
inline constexpr char16_t CloseParen[] = u")";
inline constexpr char16_t Less[] = u"<";
inline constexpr char16_t Greater[] = u">";
inline constexpr char16_t OpenBracket[] = u"[";
inline constexpr char16_t CloseBracket[] = u"]";
inline constexpr char16_t Star[] = u"*";

inline const KCode::KLexemeSet &SetComma = KCode::LexemeSets[1];
inline const KCode::KLexemeSet &SetSemicolon = KCode::LexemeSets[2];
inline const KCode::KLexemeSet &SetCloseParen = KCode::LexemeSets[4];
inline const KCode::KLexemeSet &SetCloseBracket = KCode::LexemeSets[5];
inline const KCode::KLexemeSet &SetOpenAssignComma = KCode::LexemeSets[8];
inline const KCode::KLexemeSet &SetFieldSeparators = KCode::LexemeSets[9];
inline const KCode::KLexemeSet &SetMemberFollowers = KCode::LexemeSets[10];
inline const KCode::KLexemeSet &SetCommaOpenBrace = KCode::LexemeSets[11];
inline const KCode::KLexemeSet &SetCommaCloseBrace = KCode::LexemeSets[12];
inline const KCode::KLexemeSet &SetCommaSemicolon = KCode::LexemeSets[13];
inline const KCode::KLexemeSet &SetItemFollowers = KCode::LexemeSets[14];
inline const KCode::KLexemeSet &SetCommaGreater = KCode::LexemeSets[15];
inline const KCode::KLexemeSet &SetColonOpenBrace = KCode::LexemeSets[16];
inline const KCode::KLexemeSet &SetCloseParenOnly = KCode::LexemeSets[17];
inline const KCode::KLexemeSet &SetCommaParen = KCode::LexemeSets[18];
inline const KCode::KLexemeSet &SetCommaBracket = KCode::LexemeSets[19];
inline const KCode::KLexemeSet &SetColon = KCode::LexemeSets[20];

}  // namespace lexemes
