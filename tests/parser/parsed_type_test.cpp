/*
 * Checks how type names are parsed into a sequence of items, how that sequence renders back to
 * text, and how it holds and frees its contents. KCode::ParseTypeName appends items to a
 * KScriptParsedType, which is then walked from First through Next until null. Failures are checked
 * with reporting on and off, including the limits that end the parse in both cases. The last tests
 * cover KScriptParsedExp, which uses the same item storage but can also own texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "core/Kexceptions.h"
#include "model/ParsedType.h"
#include "parser/OperatorTable.h"

namespace {
using KParsed = KScriptParsedType;

// Nested generic lists and runs of stars report this same message when they pass their limit.
const std::u16string NestingText = EnglishMessage(MessageNestingTooDeep);

std::vector<int> Kinds(const KParsed &parsed) {
    std::vector<int> kinds;
    // Next gives null after the last item, and First gives null for an empty sequence.
    for (const auto *item = parsed.First(); item != nullptr; item = parsed.Next(item)) kinds.push_back(item->Kind);
    return kinds;
}

// Parses `text` as a type name with both report flags; the type must take the whole text.
UString RoundTrip(const std::u16string &text) {
    TestReader reader(text);
    KParsed parsed;
    EXPECT_TRUE(reader.code.ParseTypeName(parsed, true, true));
    EXPECT_TRUE(reader.code.AtEnd());
    return parsed.GetText();
}

// The stored message and its column after a parse that must report.
struct Reported {
    std::u16string text;
    int column;
};
Reported ParseReporting(const std::u16string &text, bool reportName, bool reportArgs) {
    TestReader reader(text);
    KParsed parsed;
    EXPECT_THROW(reader.code.ParseTypeName(parsed, reportName, reportArgs), KScriptParseError);
    // Avoids indexing an empty store; the marker matches no real message, so the caller's
    // comparison fails.
    if (reader.messages.Count() != 1) return {u"<no single message>", 0};
    return {Text(reader.messages[0].Text), reader.messages[0].Lexeme.Begin.Column};
}

// A depth of 2 gives "A<A<B>>". The n-th "<" stands at column 2n, which the limit test relies on.
std::u16string NestedGenerics(int depth) {
    std::u16string text;
    for (int k = 0; k < depth; ++k) text += u"A<";
    text += u"B";
    text += std::u16string(size_t(depth), u'>');
    return text;
}

constexpr int Name = KParsed::ItemName, Op = KParsed::ItemOperation, Begin = KParsed::ItemTemplateParamsBegin,
              Delim = KParsed::ItemTemplateParamsDelimiter, End = KParsed::ItemTemplateParamsEnd,
              Star = KParsed::ItemAsterisk;

TEST(TypeNames, ItemSequences) {
    struct Case {
        std::u16string text;
        std::vector<int> kinds;
    } cases[] = {
        {u"A.B", {Name, Op, Name}},
        {u"A<B, X<D>>", {Name, Begin, Name, Delim, Name, Begin, Name, End, End}},
        {u"A * *", {Name, Star}},
        {u"A<B>.X<D, E*>**", {Name, Begin, Name, End, Op, Name, Begin, Name, Delim, Name, Star, End, Star}},
    };
    for (const Case &c : cases) {
        TestReader reader(c.text);
        KParsed parsed;
        ASSERT_TRUE(reader.code.ParseTypeName(parsed, true, true));
        EXPECT_EQ(Kinds(parsed), c.kinds) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TypeNames, ItemFields) {
    TestReader reader(u"Outer.Inner<T> **");
    KParsed parsed;
    ASSERT_TRUE(reader.code.ParseTypeName(parsed, true, true));
    const KParsed::KSeqItem *item = parsed.First();
    const auto &outer = KParsed::As<KParsed::KSeqItemName>(*item);
    EXPECT_EQ(outer.Name.Begin.Column, 1);
    EXPECT_EQ(outer.Name.End.Column, 6);
    EXPECT_EQ(outer.Begin.Column, 1);
    // The assignment inside the argument moves the cursor along, so the order of these checks is
    // the order of the items.
    const auto &dot = KParsed::As<KParsed::KSeqItemOperation>(*(item = parsed.Next(item)));
    EXPECT_EQ(dot.Operation, OpMember);
    EXPECT_EQ(dot.Begin.Column, 6);
    item = parsed.Next(item);  // Inner
    const auto &less = KParsed::As<KParsed::KSeqItemTemplateParamsBegin>(*(item = parsed.Next(item)));
    EXPECT_EQ(less.Begin.Column, 12);
    item = parsed.Next(parsed.Next(item));  // T, then the list end
    // The closing bracket and the stars are stored without a position, hence the source of -1.
    EXPECT_EQ(KParsed::As<KParsed::KSeqItemTemplateParamsEnd>(*item).Begin.Source, -1);
    const auto &stars = KParsed::As<KParsed::KSeqItemAsterisk>(*(item = parsed.Next(item)));
    EXPECT_EQ(stars.Count, 2);
    EXPECT_EQ(stars.Begin.Source, -1);
    EXPECT_EQ(parsed.Next(item), nullptr);
    // As checks the item's kind and throws instead of reinterpreting a record of another class.
    EXPECT_THROW(KParsed::As<KParsed::KSeqItemName>(stars), EKUnexpectedExecutionPoint);
}

TEST(TypeNames, RenderAsWritten) {
    EXPECT_EQ(Text(RoundTrip(u"A.B")), u"A.B");
    EXPECT_EQ(Text(RoundTrip(u"List<Item, Pair<A, B>>")), u"List<Item, Pair<A, B>>");
    // Rendering uses its own spacing, not the source's: blanks around brackets and stars disappear
    // and each comma is followed by one blank.
    EXPECT_EQ(Text(RoundTrip(u"List < Item ,Pair<A,B> >")), u"List<Item, Pair<A, B>>");
    EXPECT_EQ(Text(RoundTrip(u"A * *")), u"A**");
    EXPECT_EQ(Text(RoundTrip(u"P<int*>*")), u"P<int*>*");
    EXPECT_EQ(Text(KParsed().GetText()), u"");
}

TEST(TypeNames, ExpressionItemsDoNotRender) {
    KScriptParsedExp parsed;
    parsed.Append<KScriptParsedExp::KSeqItemInt>(EmptyLexeme).Value = 5;
    // Only items that can occur in a type name have a text; another kind throws instead of being
    // left out.
    EXPECT_THROW(parsed.GetText(), EKUnexpectedExecutionPoint);
}

TEST(TypeNames, Errors) {
    // A name must follow the dot, and its absence is reported even with both flags off.
    const Reported dotDigit = ParseReporting(u"A.5", false, false);
    EXPECT_EQ(dotDigit.text, EnglishMessage(MessageNameContinuationExpected));
    EXPECT_EQ(dotDigit.column, 3);

    // After a complete argument the list must continue or close, so the message names the words of
    // set 15 and points at the ";".
    const Reported unfinished = ParseReporting(u"A<B;", true, true);
    EXPECT_EQ(unfinished.text, EnglishMessage(MessageExpected, Text(KCode::LexemeSetText(KCode::LexemeSets[15]))));
    EXPECT_EQ(unfinished.column, 4);

    const Reported empty = ParseReporting(u"A<>", true, true);
    EXPECT_EQ(empty.text, EnglishMessage(MessageTemplateArgumentExpected));
    EXPECT_EQ(empty.column, 3);

    // An error inside a nested list surfaces as the outer list's missing argument.
    const Reported nested = ParseReporting(u"A<X<;>>", true, true);
    EXPECT_EQ(nested.text, EnglishMessage(MessageTemplateArgumentExpected));
}

TEST(TypeNames, FailuresWithoutReportingKeepTheItems) {
    TestReader reader(u"A<B;");
    KParsed parsed;
    EXPECT_FALSE(reader.code.ParseTypeName(parsed, true, false));
    // The items read before the failure stay, so a caller that tries another reading has to clear
    // them itself.
    EXPECT_EQ(Kinds(parsed), (std::vector<int>{Name, Begin, Name}));
    EXPECT_EQ(reader.messages.Count(), 0);

    TestReader number(u"5");
    EXPECT_FALSE(number.code.ParseTypeName(parsed, false, false));
    // The failed second parse into the same object neither cleared the three items nor added one.
    EXPECT_EQ(Kinds(parsed).size(), 3u);
}

TEST(TypeNames, NestingIsLimited) {
    {
        // Exactly 256 levels are still accepted.
        TestReader reader(NestedGenerics(256));
        KParsed parsed;
        EXPECT_TRUE(reader.code.ParseTypeName(parsed, true, true));
        EXPECT_EQ(reader.code.NestingDepth, 0);
    }
    // The far deeper text must stop at the same bracket as 257 levels, which shows that the depth
    // is checked on the way down and not after the recursion.
    for (int depth : {257, 100000}) {
        TestReader reader(NestedGenerics(depth));
        KParsed parsed;
        EXPECT_THROW(reader.code.ParseTypeName(parsed, true, true), KScriptParseError);
        ASSERT_EQ(reader.messages.Count(), 1);
        EXPECT_EQ(Text(reader.messages[0].Text), NestingText);
        EXPECT_EQ(reader.messages[0].Lexeme.Begin.Column, 257 * 2);  // the 257th "<"
        // The depth is back at zero although the parse was left by an exception.
        EXPECT_EQ(reader.code.NestingDepth, 0);
    }
    // Without any reporting the nesting still ends the compile.
    TestReader reader(NestedGenerics(300));
    KParsed parsed;
    EXPECT_THROW(reader.code.ParseTypeName(parsed, false, false), KScriptParseError);
}

// Every star is one more pointer class for the resolver to make, each named longer than the last:
// a run beyond the nesting limit ends the compile at its first star too many.
TEST(TypeNames, PointerLevelsAreLimited) {
    {
        TestReader reader(u"A" + std::u16string(256, u'*'));
        KParsed parsed;
        EXPECT_TRUE(reader.code.ParseTypeName(parsed, true, true));
        EXPECT_EQ(Text(parsed.GetText()), u"A" + std::u16string(256, u'*'));
    }
    for (int stars : {257, 100000}) {
        TestReader reader(u"A" + std::u16string(stars, u'*'));
        KParsed parsed;
        EXPECT_THROW(reader.code.ParseTypeName(parsed, false, false), KScriptParseError);
        ASSERT_EQ(reader.messages.Count(), 1);
        EXPECT_EQ(Text(reader.messages[0].Text), NestingText);
        // The name takes column 1, so star n stands at column 1 + n.
        EXPECT_EQ(reader.messages[0].Lexeme.Begin.Column, 1 + 257);  // the 257th "*"
    }
}

TEST(ParsedType, ClearKeepsTheBlockAndAssignCopiesTypes) {
    TestReader reader(u"A<B>.C");
    KParsed parsed;
    ASSERT_TRUE(reader.code.ParseTypeName(parsed, true, true));
    KParsed copy;
    // The copy has its own items: it still renders after the original is cleared below.
    copy.Assign(parsed);
    EXPECT_EQ(Text(copy.GetText()), u"A<B>.C");
    const uint32_t capacity = parsed.Items.Capacity();
    parsed.Clear();
    EXPECT_TRUE(parsed.IsEmpty());
    EXPECT_EQ(parsed.First(), nullptr);
    // Clearing drops the items but keeps the memory, so the object can be filled again without a
    // new allocation.
    EXPECT_EQ(parsed.Items.Capacity(), capacity);
    EXPECT_EQ(Text(copy.GetText()), u"A<B>.C");
}

TEST(ParsedExp, ReleasesExactlyTheTextsItOwns) {
    const UString shared(u"owned text");
    {
        KScriptParsedExp parsed;
        EXPECT_EQ(parsed.ObjectKind, KindParsedExp);
        EXPECT_EQ(parsed.Target.Kind, KScriptParsedExp::KTarget::None);
        // The item takes over this UString, which shares its characters with "shared" and raises
        // the count to 2.
        parsed.Append<KScriptParsedExp::KSeqItemString>(EmptyLexeme).Text = new UString(shared);
        // A string item without a text of its own has to be destroyed without releasing anything.
        parsed.Append<KScriptParsedExp::KSeqItemString>(EmptyLexeme);
        EXPECT_EQ(shared.RefCount(), 2u);
        KParsed copy;
        // Assign refuses expression items, so an owned text never ends up with two owners.
        EXPECT_THROW(copy.Assign(parsed), EKUnexpectedExecutionPoint);
    }
    EXPECT_EQ(shared.RefCount(), 1u);

    KScriptParsedExp reused;
    reused.Append<KScriptParsedExp::KSeqItemString>(EmptyLexeme).Text = new UString(shared);
    EXPECT_EQ(shared.RefCount(), 2u);
    // Clear has to release the texts as the destructor does, or reusing the object would leak
    // them.
    reused.Clear();
    EXPECT_EQ(shared.RefCount(), 1u);
    EXPECT_TRUE(reused.IsEmpty());
}

TEST(ParsedExp, StringValueIsItsTextOrItsRawRange) {
    const std::u16string source = u"\"raw\"";
    KScriptParsedExp parsed;
    auto &raw = parsed.Append<KScriptParsedExp::KSeqItemString>(EmptyLexeme);
    // The range lies inside the quotes, from unit 1 up to but not including unit 4.
    raw.Raw = {{source.data() + 1, 0, 1, 2}, {source.data() + 4, 0, 1, 5}};
    EXPECT_EQ(Text(raw.Value()), u"raw");
    // Once a text is set it takes precedence over the raw range.
    raw.Text = new UString(u"text");
    EXPECT_EQ(Text(raw.Value()), u"text");
}
}  // namespace

namespace {
template <class... Items> std::vector<int> AppendEach(KScriptParsedExp &parsed) {
    // A braced list is evaluated from left to right, so the items are appended in the order of the
    // template arguments. Each kind is copied out at once, before a later append can move the
    // storage.
    return {parsed.Append<Items>(EmptyLexeme).Kind...};
}

TEST(ParsedExp, EveryItemClassCarriesItsKind) {
    using E = KScriptParsedExp;
    KScriptParsedExp parsed;
    const std::vector<int> kinds =
        AppendEach<E::KSeqItemAsterisk, E::KSeqItemConditionalIfElse, E::KSeqItemConditionalIfEnd, E::KSeqItemName,
                   E::KSeqItemTemplateParamsBegin, E::KSeqItemTemplateParamsDelimiter, E::KSeqItemTemplateParamsEnd,
                   E::KSeqItemMethodArgsBegin, E::KSeqItemIndexerArgsBegin, E::KSeqItemArgsDelimiter,
                   E::KSeqItemArgsEnd, E::KSeqItemOperation, E::KSeqItemChar, E::KSeqItemInt, E::KSeqItemDouble,
                   E::KSeqItemString, E::KSeqItemBool, E::KSeqItemNull, E::KSeqItemThis>(parsed);
    EXPECT_EQ(kinds, (std::vector<int>{24, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}));
    EXPECT_EQ(Kinds(parsed), kinds);
    // Records are walked by their byte counts, each item at its own class's size.
    const KScriptParsedType::KSeqItem *item = parsed.First();
    // Fourteen steps from the first item lead to the fifteenth class of the list, KSeqItemDouble.
    for (int k = 0; k < 14; ++k) item = parsed.Next(item);
    EXPECT_EQ(KScriptParsedType::KItems::ItemSize(item), int32_t(sizeof(E::KSeqItemDouble)));
}
}  // namespace
