#include <gtest/gtest.h>

#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "support/UText.h"

namespace {
using namespace keyword_rows;

// Each case with the table filled.
class KeywordTable : public ::testing::Test {
protected:
    void SetUp() override { InitKeywordTable(); }
};

TEST_F(KeywordTable, HoldsExactly62RowsAfterInit) {
    InitKeywordTable();  // a second call writes the same rows again
    EXPECT_EQ(Keywords.Count(), 62);
    EXPECT_EQ(Keywords.Capacity(), 62);
    EXPECT_TRUE(Keywords[RowValue].ValueWord);
    EXPECT_TRUE(Keywords[RowNull].ValueWord);
    EXPECT_FALSE(Keywords[RowOut].ValueWord);
    EXPECT_FALSE(Keywords[RowKindEnumItem].ValueWord);
}

// The lexer tries only the rows the first unit offers: every reserved row must be offered by the
// first unit of each of its words, and no value or message row by any unit.
TEST_F(KeywordTable, RowsByFirstUnitOfferEveryReservedWord) {
    for (int row = 0; row < KeywordRowCount; ++row)
        for (int language = 0; language < 2; ++language) {
            const uint64_t offered = ReservedRowsStartingWith(Keywords[row].Words[language][0]);
            EXPECT_EQ((offered >> row) & 1, row <= LastReservedKeywordRow ? 1u : 0u) << row << "/" << language;
        }
    for (char16_t unit : {u'0', u'z', u'_', u'ё', u'\u0500', u'\uFFFF'}) {
        const uint64_t offered = ReservedRowsStartingWith(unit);
        for (int row = 0; row <= LastReservedKeywordRow; ++row)
            if ((offered >> row) & 1) {
                EXPECT_TRUE(Keywords[row].Words[0][0] == unit || Keywords[row].Words[1][0] == unit)
                    << row;
            }
    }
}

TEST_F(KeywordTable, KeywordTexts) {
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

TEST_F(KeywordTable, RowOutsideTheTableIsTheListIndexError) {
    try {
        GetKeywordText(KeywordRowCount, LanguageRussian);
        FAIL();
    } catch (const EKListError &e) {
        EXPECT_EQ(Text(e.Message()), u"List invalid index 62 (>=62)");
    }
    EXPECT_THROW(GetKeywordText(-1, 1), EKListError);
}

}  // namespace
