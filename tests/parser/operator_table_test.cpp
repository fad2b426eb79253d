/*
 * Checks how KExpressionEngine recognises the operator at the reader's position. Each call skips
 * blanks and comments, takes one operator and returns its id, or returns OpNone and takes nothing,
 * so successive calls walk through a text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "parser/OperatorTable.h"

namespace {
struct MatchCase {
    std::u16string text;
    std::vector<int> ids;  // successive results
    int columnAfter;       // the reader's column after the last match
};

TEST(OperatorTable, MatchOperation) {
    int objectsSize = 0;
    const KExpressionEngine table(&objectsSize);
    // The longest symbol wins, so "|||" is a logical and then a bitwise or. "<<" is no operator of
    // its own and gives OpLess twice. Word operators need a word end: "is(x)" matches, "island"
    // does not. Plus and minus come back as unary.
    const MatchCase cases[] = {
        {u"==", {OpEqual}, 3},
        {u"<<", {OpLess, OpLess}, 3},
        {u"<>", {OpLess, OpGreater}, 3},
        {u"-5", {OpUnaryMinus}, 2},
        {u"island", {OpNone}, 1},
        {u"is", {OpIs}, 3},
        {u"is(x)", {OpIs}, 3},
        {u"metatypes", {OpNone}, 1},
        {u"metatype(x)", {OpMetatype}, 9},
        {u"  ;", {OpNone}, 3},
        {u" /* c */ ,", {OpNone}, 10},
        {u"++ --", {OpPreIncrement, OpPreDecrement}, 6},
        {u"||| &&&", {OpLogicalOr, OpBitOr, OpLogicalAnd, OpBitAnd}, 8},
        {u"* & + -", {OpMultiply, OpBitAnd, OpUnaryPlus, OpUnaryMinus}, 8},
        {u"", {OpNone}, 1},
    };
    for (const MatchCase &c : cases) {
        TestReader reader(c.text);
        std::vector<int> ids;
        for (size_t k = 0; k < c.ids.size(); ++k) ids.push_back(table.MatchOperation(reader.code));
        EXPECT_EQ(ids, c.ids) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(reader.code.Position.Column, c.columnAfter) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(OperatorTable, MatchRecordsTheSymbolAsTheLastToken) {
    int objectsSize = 0;
    const KExpressionEngine table(&objectsSize);
    TestReader reader(u"  != x");
    ASSERT_EQ(table.MatchOperation(reader.code), OpNotEqual);
    // The token starts after the two blanks, and the reader stops right behind the symbol.
    EXPECT_EQ(reader.code.LastToken.Begin.Column, 3);
    EXPECT_EQ(reader.code.LastToken.End.Column, 5);
    EXPECT_EQ(*reader.code.Position.Pointer, u' ');
}
}  // namespace
