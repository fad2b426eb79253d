#include <gtest/gtest.h>

#include <string>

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

TEST_F(KeywordTable, HoldsExactlyItsRowsAfterInit) {
    InitKeywordTable();  // a second call writes the same rows again
    EXPECT_EQ(Keywords.Count(), KeywordRowCount);
    EXPECT_EQ(Keywords.Capacity(), KeywordRowCount);
    EXPECT_TRUE(Keywords[RowValue].ValueWord);
    EXPECT_TRUE(Keywords[RowNull].ValueWord);
    EXPECT_FALSE(Keywords[RowOut].ValueWord);
    EXPECT_FALSE(Keywords[RowKindEnumItem].ValueWord);
}

// Whether a set of reserved rows holds `row`.
bool Offers(KReservedRowSet rows, int row) {
    for (int bit = 0; bit < ReservedKeywordCount; ++bit)
        if (ReservedKeywordRows[size_t(bit)] == row) return ((rows >> bit) & 1) != 0;
    return false;
}

// The reserved rows are the rows marked reserved, in row order, the highest one last.
TEST_F(KeywordTable, ReservedRowsInRowOrder) {
    int bit = 0;
    for (int row = 0; row < KeywordRowCount; ++row)
        if (IsReservedKeywordRow(row)) {
            EXPECT_EQ(ReservedKeywordRows[size_t(bit++)], row);
        }
    EXPECT_EQ(bit, ReservedKeywordCount);
    EXPECT_EQ(ReservedKeywordRows.back(), LastReservedKeywordRow);
    EXPECT_TRUE(IsReservedKeywordRow(RowOut));
    EXPECT_FALSE(IsReservedKeywordRow(RowValue));
    EXPECT_FALSE(IsReservedKeywordRow(RowKindMethod));
    EXPECT_FALSE(IsReservedKeywordRow(KeywordRowCount));
}

// The lexer tries only the rows the first unit offers: every reserved row must be offered by the
// first unit of each of its words, and no value or message row by any unit.
TEST_F(KeywordTable, RowsByFirstUnitOfferEveryReservedWord) {
    for (int row = 0; row < KeywordRowCount; ++row)
        for (int language = 0; language < 2; ++language) {
            const KReservedRowSet offered = ReservedRowsStartingWith(Keywords[row].Words[language][0]);
            EXPECT_EQ(Offers(offered, row), IsReservedKeywordRow(row)) << row << "/" << language;
        }
    for (char16_t unit : {u'0', u'z', u'_', u'ё', u'\u0500', u'\uFFFF'}) {
        const KReservedRowSet offered = ReservedRowsStartingWith(unit);
        for (const int row : ReservedKeywordRows)
            if (Offers(offered, row)) {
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
        {RowDeferredRoutine, LanguageRussian, u"отложенная"},
        {RowDeferredRoutine, LanguageEnglish, u"deferred"},
        {RowDeferredMethod, LanguageRussian, u"отложенный"},
        {RowDeferredMethod, LanguageEnglish, u"deferred"},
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
        const std::string count = std::to_string(KeywordRowCount);
        EXPECT_EQ(Utf8Text(e.Message()), "List invalid index " + count + " (>=" + count + ")");
    }
    EXPECT_THROW(GetKeywordText(-1, 1), EKListError);
}

}  // namespace
