/*
 * Checks the keyword table and the punctuation sets that KCode matches source text against. The
 * keyword tests go from the size and flags of the rows to the first-unit lookup that narrows the
 * candidates, then to the text of a row in either language. The set tests compare words by
 * pointer, then the wording built from the sets for messages. The table, the sets and
 * MessageLanguage are shared state, so the test that switches the language sets it to 1 again.
 */
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "parser/Code.h"
#include "parser/KeywordTable.h"

namespace {
using namespace keyword_rows;

TEST(KeywordTable, HoldsExactly62RowsAfterInit) {
    InitKeywordTable();  // a second call writes the same rows again
    // Count and capacity both stay at 62, so initialising again neither appends rows nor grows the
    // list.
    EXPECT_EQ(KCode::Keywords.Count(), 62);
    EXPECT_EQ(KCode::Keywords.Capacity(), 62);
    EXPECT_TRUE(KCode::Keywords[RowValue].ValueWord);
    EXPECT_TRUE(KCode::Keywords[RowNull].ValueWord);
    EXPECT_FALSE(KCode::Keywords[RowOut].ValueWord);
    EXPECT_FALSE(KCode::Keywords[RowKindEnumItem].ValueWord);
}

// The lexer tries only the rows the first unit offers: every reserved row must be offered by the
// first unit of each of its words, and no value or message row by any unit.
TEST(KeywordTable, RowsByFirstUnitOfferEveryReservedWord) {
    InitKeywordTable();
    for (int row = 0; row < KeywordRowCount; ++row)
        for (int language = 0; language < 2; ++language) {
            const uint64_t offered = ReservedRowsStartingWith(KCode::Keywords[row].Words[language][0]);
            // Bit n of the mask stands for row n, which works because 62 rows fit into 64 bits.
            EXPECT_EQ((offered >> row) & 1, row <= LastReservedKeywordRow ? 1u : 0u) << row << "/" << language;
        }
    // The opposite direction: a unit may offer a row only if one of the row's two words begins
    // with it.
    for (char16_t unit : {u'0', u'z', u'_', u'ё', u'\u0500', u'\uFFFF'}) {
        const uint64_t offered = ReservedRowsStartingWith(unit);
        for (int row = 0; row <= LastReservedKeywordRow; ++row)
            if ((offered >> row) & 1)
                EXPECT_TRUE(KCode::Keywords[row].Words[0][0] == unit || KCode::Keywords[row].Words[1][0] == unit)
                    << row;
    }
}

// A text does not identify its row: RowReturn and RowOut share one Russian word, and rows 31 and
// 33 share "deferred".
TEST(KeywordTable, KeywordTexts) {
    struct {
        int row, language;
        const char16_t *text;
    } const cases[] = {
        {RowElseIf, LanguageEnglish, u"else if"},
        {RowElseIf, LanguageRussian, u"иначе если"},
        {RowReturn, LanguageRussian, u"возврат"},
        {RowOut, LanguageRussian, u"возврат"},
        {RowOut, LanguageEnglish, u"out"},
        {RowNamespace, LanguageRussian, u"пространство"},
        {RowKindVirtualMethod, LanguageEnglish, u"virtual method"},
        {31, LanguageEnglish, u"deferred"},
        {33, LanguageEnglish, u"deferred"},
        {RowOpenBrace, LanguageRussian, u"{"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text(GetKeywordText(c.row, c.language)), c.text) << c.row << "/" << c.language;
}

TEST(KeywordTable, RowOutsideTheTableIsTheListIndexError) {
    try {
        // The last valid row is 61, so the count itself is the first index that must be refused.
        GetKeywordText(KeywordRowCount, LanguageRussian);
        FAIL();
    } catch (const EKListError &e) {
        EXPECT_EQ(Text(e.Message()), u"List invalid index 62 (>=62)");
    }
    EXPECT_THROW(GetKeywordText(-1, 1), EKListError);
}

TEST(LexemeSets, CountsAndSharedWordPointers) {
    const KCode::KLexemeSet &set18 = KCode::LexemeSets[18];
    EXPECT_EQ(set18.FullCount, 2);
    // The short form of a set is its first ShortCount words, here only the comma.
    EXPECT_EQ(set18.ShortCount, 1);
    EXPECT_EQ(set18.Words[0], KCode::Lexemes[1]);  // ","
    EXPECT_EQ(set18.Words[1], KCode::Lexemes[8]);  // ")"
    EXPECT_EQ(KCode::LexemeSets[17].ShortCount, 0);
    EXPECT_EQ(KCode::LexemeSets[10].Words[4], KCode::Lexemes[5]);  // "{"
}

TEST(LexemeSets, ExpectedWordsTexts) {
    EXPECT_EQ(Text(KCode::LexemeSetsText(KCode::LexemeSets[9], KCode::LexemeSets[3])), u"'(', '=', ',', ';' or '{'");
    EXPECT_EQ(Text(KCode::LexemeSetsText(KCode::LexemeSets[1], KCode::LexemeSets[17])), u"',' or ')'");
    EXPECT_EQ(Text(KCode::LexemeSetText(KCode::LexemeSets[18])), u", )");
    MessageLanguage = 0;
    EXPECT_EQ(Text(KCode::LexemeSetsText(KCode::LexemeSets[9], KCode::LexemeSets[3])), u"'(', '=', ',', ';' или '{'");
    // The language is global to the process, so later tests depend on this reset.
    MessageLanguage = 1;
}

}  // namespace
