/*
 * Feeds short texts to the expression parser and compares a printed form of the result: the items
 * in reading order, then "=>" and the word that ended the expression, or the first message with
 * its line and column. Most checks are table rows run by one parameterised test; the later tests
 * keep the ExpressionParse object to look at ranges, targets and sizes the printed form leaves
 * out. An end set tells the parser which words may finish the expression. Where a test sets a
 * target or the reader's last token, it has to do so before Run, which parses with them.
 */
#include <string>

#include <gtest/gtest.h>

#include "ExpressionTestSupport.h"

namespace {

// One table row. The name is shown when the row fails, and expected holds either the printed items
// or a message. In the items, -1 after an argument mark means no modifier was written. Text left
// after the end word appears in square brackets, as in "=> ) [ rest]".
struct Case {
    const char *name;
    std::u16string text;
    std::string expected;
    // Set 2 accepts ";", which suits most rows. Rows ending at a ")" pass 17, where a bracket that
    // closes an open group must still not end the expression.
    int endSet = 2;
};

// Empty because the rows carry all the state; it exists so that the three tables below can share
// one test body.
class ExpressionShapes : public ::testing::TestWithParam<Case> {};

// Items and end word, or the first message with its place.
TEST_P(ExpressionShapes, ReadAsItems) {
    const Case &c = GetParam();
    EXPECT_EQ(ParseText(c.text, c.endSet), c.expected) << c.name;
}

// Operators by position, casts, calls and indexers.
const Case Shapes[] = {
    {"dereference after an infix operator", u"a + * b;", "a OpAdd OpDereference b => ;"},
    {"multiplication", u"a * b;", "a OpMultiply b => ;"},
    {"type test is no declaration", u"a is b;", "a OpIs b => ;"},
    {"stars without a block multiply", u"a * b;", "a OpMultiply b => ;"},
    {"prefix minus on a number", u"-5;", "OpUnaryMinus Int 5 => ;"},
    {"postfix twice", u"a++ ++;", "a OpPostIncrement OpPostIncrement => ;"},
    {"prefix increment", u"++a;", "OpPreIncrement a => ;"},
    {"cast of a name", u"(a) b;", "OpOpenParen a OpCloseParen b => ;"},
    {"a cast-shaped group before a minus casts", u"(x) - 1;", "OpOpenParen x OpCloseParen OpUnaryMinus Int 1 => ;"},
    {"pointer cast", u"(T*) p;", "OpOpenParen T *1 OpCloseParen p => ;"},
    {"pointer cast with spaced stars", u"(T * *) p;", "OpOpenParen T *2 OpCloseParen p => ;"},
    {"a cast of a group", u"(T)(a + b);", "OpOpenParen T OpCloseParen OpOpenParen a OpAdd b OpCloseParen => ;"},
    {"brackets of their own around a cast's type", u"((T)) - 1;",
     "OpOpenParen OpOpenParen T OpCloseParen OpCloseParen OpUnaryMinus Int 1 => ;"},
    {"brackets of their own around a pointer cast's type", u"((T*)) p;",
     "OpOpenParen OpOpenParen T *1 OpCloseParen OpCloseParen p => ;"},
    // A group holding more than a name path is no cast, whatever the group inside it ends with.
    {"a group ending in a bracketed name before a minus", u"(1 + (a)) - 1;",
     "OpOpenParen Int 1 OpAdd OpOpenParen a OpCloseParen OpCloseParen OpSubtract Int 1 => ;"},
    {"a group ending in a doubly bracketed name before a star", u"(5 - ((a))) * 2;",
     "OpOpenParen Int 5 OpSubtract OpOpenParen OpOpenParen a OpCloseParen OpCloseParen OpCloseParen OpMultiply Int 2 "
     "=> ;"},
    {"a bracketed sum of bracketed names before a star", u"((a) + (b)) * c;",
     "OpOpenParen OpOpenParen a OpCloseParen OpUnaryPlus OpOpenParen b OpCloseParen OpCloseParen OpMultiply c => ;"},
    {"brackets around a group of bracketed names before a star", u"(((a) - (b))) * c;",
     "OpOpenParen OpOpenParen OpOpenParen a OpCloseParen OpUnaryMinus OpOpenParen b OpCloseParen OpCloseParen "
     "OpCloseParen OpMultiply c => ;"},
    {"a cast of a group ending in a bracketed name, then a star", u"(T)(1 + (a)) * 5;",
     "OpOpenParen T OpCloseParen OpOpenParen Int 1 OpAdd OpOpenParen a OpCloseParen OpCloseParen OpMultiply Int 5 "
     "=> ;"},
    {"a prefix operator's bracketed operand in a group before an ampersand", u"(-(a)) & b;",
     "OpOpenParen OpUnaryMinus OpOpenParen a OpCloseParen OpCloseParen OpBitAnd b => ;"},
    {"a postfix operator after a group of a dereference", u"(*(p))++;",
     "OpOpenParen OpDereference OpOpenParen p OpCloseParen OpCloseParen OpPostIncrement => ;"},
    {"call without arguments", u"f();", "f MethodArgsBegin(-1) ArgsEnd => ;"},
    {"call with modifiers", u"f(ref a, out b);", "f MethodArgsBegin(ref) a ArgsDelimiter(out) b ArgsEnd => ;"},
    {"call with plain arguments", u"f(a, b + 1);",
     "f MethodArgsBegin(-1) a ArgsDelimiter(-1) b OpAdd Int 1 ArgsEnd => ;"},
    {"indexer", u"a[1, 2];", "a IndexerArgsBegin(-1) Int 1 ArgsDelimiter(-1) Int 2 ArgsEnd => ;"},
    {"member path and call", u"a.b.c(x)[0];",
     "a OpMember b OpMember c MethodArgsBegin(-1) x ArgsEnd IndexerArgsBegin(-1) Int 0 ArgsEnd => ;"},
    {"a group's \")\" is no end word", u"(a)) rest", "OpOpenParen a OpCloseParen => ) [ rest]", 17},
    {"value words", u"x = true || нет && пусто == контекст;",
     "x OpAssign Bool 1 OpLogicalOr Bool 0 OpLogicalAnd Null OpEqual This => ;"},
    {"type test and metatype", u"a is b && metatype(c) != d;",
     "a OpIs b OpLogicalAnd OpMetatype OpOpenParen c OpCloseParen OpNotEqual d => ;"},
    {"address of", u"p = &a;", "p OpAssign OpAddressOf a => ;"},
    {"generic name called", u"List<int>.Make();",
     "List TemplateParamsBegin int TemplateParamsEnd OpMember Make MethodArgsBegin(-1) ArgsEnd => ;"},
    {"a well-formed list is a generic name", u"x = a < b > (c);",
     "x OpAssign a TemplateParamsBegin b TemplateParamsEnd MethodArgsBegin(-1) c ArgsEnd => ;"},
    {"comparisons", u"x = a < b;", "x OpAssign a OpLess b => ;"},
    {"\">=\" never ends a generic list", u"Check(i < n, j >= 0);",
     "Check MethodArgsBegin(-1) i OpLess n ArgsDelimiter(-1) j OpGreaterEqual Int 0 ArgsEnd => ;"},
    {"a generic class after is", u"x is Box<int>)", "x OpIs Box TemplateParamsBegin int TemplateParamsEnd => )", 17},
    {"a generic class in metatype", u"m = metatype(Box<int>);",
     "m OpAssign OpMetatype OpOpenParen Box TemplateParamsBegin int TemplateParamsEnd OpCloseParen => ;"},
    {"a generic class after is, then more", u"x is Pair<int, int> && y)",
     "x OpIs Pair TemplateParamsBegin int TemplateParamsDelimiter int TemplateParamsEnd OpLogicalAnd y => )", 17},
    {"numbers", u"x = 1.5 + 2;", "x OpAssign Double 1.5 OpAdd Int 2 => ;"},
    {"character constants", u"s = 'a' + '\\n' + '\\'' + '\\т';", "s OpAssign 'a' OpAdd '10' OpAdd ''' OpAdd '9' => ;"},
};
// The pairs above fix how an ambiguous sign is read. After "(x)", a bare name in brackets, "-" is
// taken as a sign of the cast's operand: "(x) - 1" gives OpUnaryMinus. After "(1 + (a))" the group
// can't be a type, so the same "-" gives OpSubtract. Extra brackets around a bare name keep it a
// cast. Likewise "a < b > (c)" is a generic call, while "i < n, j >= 0" stays two comparisons
// because ">=" doesn't close a list.
INSTANTIATE_TEST_SUITE_P(Parser, ExpressionShapes, ::testing::ValuesIn(Shapes));

// The place is where reading could not go on, not where the construct began. "(a;" is reported at
// the ";" in column 3, and "(a" at the text end, also column 3 but with another message. In "(1 +
// (a)) b" the group is no cast, so the name "b" in column 11 is blamed. Several texts have no ";"
// since the error comes before one would be read.
const Case Errors[] = {
    {"extra closing bracket", u"a);", "MessageExtraCloseParen at 1:2"},
    {"unclosed bracket at the end word", u"(a;", "MessageUnclosedParen at 1:3"},
    {"unclosed bracket at the text end", u"(a", "MessageCloseParenExpected at 1:3"},
    {"operand expected at the text end", u"a +", "MessageOperandExpected at 1:4"},
    {"empty expression", u";", "MessageOperandExpected at 1:1"},
    {"no cast of a product", u"(a * b) c;", "MessageErrorInExpression at 1:9"},
    {"no cast of a sum ending in a bracketed name", u"(1 + (a)) b;", "MessageErrorInExpression at 1:11"},
    {"no cast to a generic type", u"(List<X>) y;", "MessageErrorInExpression at 1:9"},
    {"empty indexer", u"a[];", "MessageIndexerArgumentExpected at 1:3"},
    {"number after a dot", u"a.5;", "MessageNumberNotAllowed at 1:3"},
    {"bad escape", u"'\\q'", "MessageBadEscape(q) at 1:3"},
    {"two units in a character constant", u"'ab'", "MessageApostropheExpected at 1:3"},
    {"apostrophe at the text end", u"x = '", "MessageCharacterUnfinished at 1:6"},
    {"value word after an operand", u"a true;", "MessageConstantNotAllowed at 1:3"},
    {"string after an operand", u"a \"s\";", "MessageStringNotAllowed at 1:3"},
    {"character after an operand", u"a 'c';", "MessageErrorInExpression at 1:3"},
    {"invalid symbol", u"a @ b;", "MessageInvalidSymbol at 1:3"},
    {"unfinished string", u"x = \"ab", "MessageStringUnfinished at 1:8"},
    {"reserved word", u"x = if;", "MessageKeywordAsName at 1:5"},
    {"a declaration outside a block", u"a b;", "MessageCannotDeclareHere at 1:3"},
    {"a declaration in a call", u"f(x.y z);", "MessageCannotDeclareHere at 1:7"},
    {"a generic name takes no operator", u"a<b> + c;", "MessageErrorInExpression at 1:6"},
};
// The same test body serves errors, because ParseText returns a message in place of the items.
INSTANTIATE_TEST_SUITE_P(Errors, ExpressionShapes, ::testing::ValuesIn(Errors));

// A conditional's second branch inherits the groups of the calls around it.
const Case Conditionals[] = {
    {"plain", u"c ? a : b;", "c OpConditional a ConditionalIfElse b ConditionalIfEnd => ;"},
    {"in a group", u"(c ? a : b) + 1;",
     "OpOpenParen c OpConditional a ConditionalIfElse b ConditionalIfEnd OpCloseParen OpAdd Int 1 => ;"},
    {"in a group in an argument", u"f((c ? a : b), d);",
     "f MethodArgsBegin(-1) OpOpenParen c OpConditional a ConditionalIfElse b ConditionalIfEnd OpCloseParen "
     "ArgsDelimiter(-1) d ArgsEnd => ;"},
    {"in an argument", u"f(c ? a : b, d);",
     "f MethodArgsBegin(-1) c OpConditional a ConditionalIfElse b ConditionalIfEnd ArgsDelimiter(-1) d ArgsEnd => ;"},
    {"in a group with end set 17", u"(c ? a : b)) x",
     "OpOpenParen c OpConditional a ConditionalIfElse b ConditionalIfEnd OpCloseParen => ) [ x]", 17},
    {"in two groups with end set 17", u"((c ? a : b))) x",
     "OpOpenParen OpOpenParen c OpConditional a ConditionalIfElse b ConditionalIfEnd OpCloseParen OpCloseParen => ) [ "
     "x]",
     17},
    {"nested in the first branch", u"c ? a ? x : y : b;",
     "c OpConditional a OpConditional x ConditionalIfElse y ConditionalIfEnd ConditionalIfElse b ConditionalIfEnd => "
     ";"},
    {"nested in the second branch", u"c ? a : b ? x : y;",
     "c OpConditional a ConditionalIfElse b OpConditional x ConditionalIfElse y ConditionalIfEnd ConditionalIfEnd => "
     ";"},
    {"nested second branches in a group", u"(c ? a : d ? x : y) * 2;",
     "OpOpenParen c OpConditional a ConditionalIfElse d OpConditional x ConditionalIfElse y ConditionalIfEnd "
     "ConditionalIfEnd OpCloseParen OpMultiply Int 2 => ;"},
    {"unclosed group", u"(c ? a : b;", "MessageUnclosedParen at 1:11"},
    {"unclosed group at the text end", u"(c ? a : b", "MessageCloseParenExpected at 1:11"},
    {"extra bracket", u"c ? a : b);", "MessageExtraCloseParen at 1:10"},
};
// Each "?" yields one ConditionalIfElse and one ConditionalIfEnd. Nesting in the second branch
// needs no brackets: "c ? a : b ? x : y" reads as "c ? a : (b ? x : y)", so both ends come
// together after "y". Nested in the first branch, the inner end comes before the outer
// ConditionalIfElse. The group rows check that a ")" after the second branch closes the group
// outside the conditional, and is an extra bracket when no group is open.
INSTANTIATE_TEST_SUITE_P(Conditional, ExpressionShapes, ::testing::ValuesIn(Conditionals));

TEST(ExpressionParser, ArgumentModifiersKeepTheirWords) {
    ExpressionParse parse(u"f(ref a, out b, c);");
    ASSERT_EQ(parse.Run(), "f MethodArgsBegin(ref) a ArgsDelimiter(out) b ArgsDelimiter(-1) c ArgsEnd => ;");
    // The first item is the name "f", so the next one is the start of the arguments. The cast
    // relies on this order, which the comparison above has just confirmed.
    const auto *item = parse.expression->Next(parse.expression->First());
    const auto &begin = static_cast<const KScriptParsedExp::KSeqItemArgsBegin &>(*item);
    EXPECT_EQ(begin.Begin.Column, 2);  // the "("
    // The opening item keeps the place of "(" and holds the word "ref", columns 3 to 6, in a
    // lexeme of its own.
    EXPECT_EQ(begin.ModifierLexeme.Begin.Column, 3);
    EXPECT_EQ(begin.ModifierLexeme.End.Column, 6);
    // Two steps at a time: one to the argument's name, one to the delimiter after it. A delimiter
    // with a modifier has the range of that word, not of its comma; without one it has the comma's
    // range.
    item = parse.expression->Next(parse.expression->Next(item));
    EXPECT_EQ(item->Begin.Column, 10);  // "out"
    EXPECT_EQ(item->End.Column, 13);
    item = parse.expression->Next(parse.expression->Next(item));
    EXPECT_EQ(item->Begin.Column, 15);  // the ","
}

TEST(ExpressionParser, BothEndSetsReachTheSecondBranch) {
    ExpressionParse parse(u"c ? 1 : 2;");
    // The ":" here belongs to the open conditional, and the second branch must still know both
    // sets of the whole expression to stop at ";".
    EXPECT_EQ(parse.Run(1, 2), "c OpConditional Int 1 ConditionalIfElse Int 2 ConditionalIfEnd => ;");
    ExpressionParse second(u"a : b");
    // With no "?" open, a ":" is an end word if a set has it, and " b" is left unread.
    EXPECT_EQ(second.Run(1, 20), "a => : [ b]");
}

TEST(ExpressionParser, EmptyExpressionGetsItsRanges) {
    ExpressionParse parse(u"  /* c */ x;");
    // Puts the start of the last token at the start of the text, so that the lead range has a
    // known beginning. It then covers the blanks and the comment before "x", from column 1.
    parse.reader.code.LastToken.Begin = parse.reader.code.Position;
    ASSERT_EQ(parse.Run(), "x => ;");
    EXPECT_EQ(parse.expression->Begin.Column, 11);
    // Begin and End are equal: Run leaves an empty range at the first word, although "x" itself
    // ends at column 12.
    EXPECT_EQ(parse.expression->End.Column, 11);
    EXPECT_EQ(parse.expression->LeadLexeme.Begin.Column, 1);
}

TEST(ExpressionParser, InitialiserStarts) {
    ExpressionParse arguments(u"(1, 2);");
    // For a field's initialiser an opening "(" starts constructor arguments, not a group, so the
    // printed items begin with MethodArgsBegin and no name in front.
    arguments.expression->Target.Kind = KScriptParsedExp::KTarget::Field;
    EXPECT_EQ(arguments.Run(), "MethodArgsBegin(-1) Int 1 ArgsDelimiter(-1) Int 2 ArgsEnd => ;");

    ExpressionParse operand(u"(1) + 2;");
    operand.expression->Target.Kind = KScriptParsedExp::KTarget::Field;
    // The arguments make up the whole initialiser: "(1)" is complete at column 3, and the "+" in
    // column 5 can't follow it, though the same text would be a sum elsewhere.
    EXPECT_EQ(operand.Run(), "MessageErrorInExpression at 1:5");

    ExpressionParse empty(u";");
    empty.expression->Target.Kind = KScriptParsedExp::KTarget::Field;
    // The target also picks the message for an empty text; with no target set, a lone ";" gives
    // MessageOperandExpected.
    EXPECT_EQ(empty.Run(), "MessageExpressionExpected at 1:1");

    ExpressionParse parent(u"Base.Inner<T>(x) {");
    parent.expression->Target.Kind = KScriptParsedExp::KTarget::ParentClass;
    // End set 11 accepts "{", the start of the class body. A parent may be a path with generic
    // parameters, followed by arguments.
    EXPECT_EQ(parent.Run(11),
              "Base OpMember Inner TemplateParamsBegin T TemplateParamsEnd MethodArgsBegin(-1) x ArgsEnd => {");

    ExpressionParse noParent(u"{");
    noParent.expression->Target.Kind = KScriptParsedExp::KTarget::ParentClass;
    EXPECT_EQ(noParent.Run(11), "MessageParentNameExpected at 1:1");
}

// Strings: joined constants, escapes, line breaks, and the room each reserves in the objects area.
TEST(ExpressionParser, StringConstants) {
    // Constants that follow each other, even with a comment between, become one item.
    EXPECT_EQ(ParseText(u"s = \"ab\" /*c*/ \"cd\";"), "s OpAssign \"abcd\" => ;");
    EXPECT_EQ(ParseText(u"s = \"a\\tb\" \"c\";"), "s OpAssign \"a\tbc\" => ;");
    // A line break inside a constant is dropped together with blanks beside it: of the two blanks
    // before it and the two after it, two remain.
    EXPECT_EQ(ParseText(u"s = \"ab  \n  cd\";"), "s OpAssign \"ab  cd\" => ;");
    // A backslash at the line end joins the lines without a gap and takes both units of "\r\n".
    // The escaped quote after "cd" is part of the text, so the result shows two quotes in a row.
    EXPECT_EQ(ParseText(u"s = \"ab\\\r\ncd\\\"\";"), "s OpAssign \"abcd\"\" => ;");
    EXPECT_EQ(ParseText(u"s = \"\\x\";"), "MessageBadEscape(x) at 1:7");

    // The second argument is the size the objects area already has. The constant takes 24 bytes,
    // and 5 + 24 would be 29; the result of 32 shows that the start is first moved up from 5 to 8.
    ExpressionParse raw(u"\"abc\";", 5);
    ASSERT_EQ(raw.Run(), "\"abc\" => ;");
    EXPECT_EQ(raw.objectsSize, 32);
    auto &item = static_cast<KScriptParsedExp::KSeqItemString &>(*raw.expression->First());
    EXPECT_EQ(item.Text, nullptr);  // an unchanged constant keeps its source range
    // Raw leaves out the quotes, columns 2 to 5, and is what gives the text while Text is null.
    EXPECT_EQ(item.Raw.Begin.Column, 2);
    EXPECT_EQ(item.Raw.End.Column, 5);
    // The item itself spans the quotes, so messages about the constant have a place.
    EXPECT_EQ(item.Begin.Column, 1);
    EXPECT_EQ(item.End.Column, 6);

    ExpressionParse joined(u"\"ab\" \"c\" + \"\";");
    ASSERT_EQ(joined.Run(), "\"abc\" OpAdd \"\" => ;");
    // The joined "abc" takes 24 bytes and the empty constant 18. The difference is three units of
    // two bytes; an empty string still needs room.
    EXPECT_EQ(joined.objectsSize, 24 + 18);
    const KScriptParsedType::KSeqItem &both = *joined.expression->First();
    EXPECT_EQ(both.Begin.Column, 1);
    EXPECT_EQ(both.End.Column, 9);  // after the quote of the last joined constant

    // 0x7FFFFFF0 leaves 15 bytes below the largest signed 32-bit value, and "abc" needs 24. The
    // parser has to refuse this before adding, or the size would overflow; the message points at
    // the opening quote in column 5.
    ExpressionParse full(u"x = \"abc\";", 0x7FFFFFF0);
    EXPECT_EQ(full.Run(), "MessageStringsTooLarge at 1:5");
}

TEST(ExpressionParser, LineEndInCharacterConstantCountsAsLine) {
    EXPECT_EQ(ParseText(u"'\n' @"), "MessageInvalidSymbol at 2:3");
    EXPECT_EQ(ParseText(u"x = '\n';"), "x OpAssign '10' => ;");
}

TEST(ExpressionParser, NestingIsLimited) {
    // Builds depth calls inside one another, so depth 2 gives "f(f(x));".
    auto calls = [](int depth) {
        std::u16string text;
        for (int k = 0; k < depth; ++k) text += u"f(";
        text += u"x";
        text += std::u16string(size_t(depth), u')');
        return text + u";";
    };
    const std::string nesting = "MessageNestingTooDeep";
    EXPECT_EQ(ParseText(calls(256)).substr(0, 19), "f MethodArgsBegin(-");
    // The limit is 256 open levels. Each "f(" takes two columns, so the 257th bracket is at column
    // 514.
    EXPECT_EQ(ParseText(calls(257)), nesting + " at 1:514");
    // The same place as for 257 levels: parsing stops at the limit however long the text is, so
    // the depth of the input can't exhaust the stack.
    EXPECT_EQ(ParseText(calls(100000)), nesting + " at 1:514");

    std::u16string branches;
    // The text has no ":" and no end word, so the limit must be reported while going down, before
    // the missing parts are noticed. The column is not compared here, just the message.
    for (int k = 0; k < 100000; ++k) branches += u"c ? ";
    EXPECT_EQ(ParseText(branches).substr(0, nesting.size() + 4), nesting + " at ");
    std::u16string seconds;
    // Second branches count as nesting too: each lies within the one before it, although the text
    // looks like a flat chain.
    for (int k = 0; k < 100000; ++k) seconds += u"c ? a : ";
    EXPECT_EQ(ParseText(seconds).substr(0, nesting.size() + 4), nesting + " at ");
    std::u16string indexers;
    for (int k = 0; k < 100000; ++k) indexers += u"a[";
    EXPECT_EQ(ParseText(indexers).substr(0, nesting.size() + 4), nesting + " at ");
}

TEST(ExpressionParser, LexemeIsKeyword) {
    using namespace keyword_rows;
    const std::u16string text = u"true trueish да";
    const char16_t *p = text.c_str();
    const KSourcePosition at{p, 0, 1, 1};
    // Moves just the two pointers; offsets count units from the start of text, and the end is
    // exclusive. The range has no terminator, so its length must come from the pointers.
    auto range = [&](int first, int last) {
        KScriptLexeme lexeme{at, at};
        lexeme.Begin.Pointer = p + first;
        lexeme.End.Pointer = p + last;
        return lexeme;
    };
    EXPECT_TRUE(LexemeIsKeyword(range(0, 4), RowTrue));
    // "trueish" starts with the keyword but is longer, so a comparison that stopped at the
    // keyword's length would wrongly accept it.
    EXPECT_FALSE(LexemeIsKeyword(range(5, 12), RowTrue));
    EXPECT_TRUE(LexemeIsKeyword(range(13, 15), RowYes));
    EXPECT_FALSE(LexemeIsKeyword(range(0, 4), RowFalse));
    // KeywordRowCount is one past the last row, and the table refuses it with an exception rather
    // than answering false.
    EXPECT_THROW(LexemeIsKeyword(range(0, 4), KeywordRowCount), EKListError);
}

}  // namespace
