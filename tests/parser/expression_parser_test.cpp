#include <string>

#include <gtest/gtest.h>

#include "ExpressionTestSupport.h"

namespace {

struct Case {
    const char *name;
    std::u16string text;
    std::string expected;
    int endSet = 2;
};

class ExpressionShapes : public ::testing::TestWithParam<Case> {};

// Items and end word, or the first message with its place.
TEST_P(ExpressionShapes, ReadAsItems) {
    const Case &c = GetParam();
    EXPECT_EQ(ParseText(c.text, c.endSet), c.expected) << c.name;
}

// Operators by position, casts, calls and indexers.
const Case Shapes[] = {
    {"dereference after an infix operator", u"a + * b;", "a O17 O24 b => ;"},
    {"multiplication", u"a * b;", "a O15 b => ;"},
    {"type test is no declaration", u"a is b;", "a O29 b => ;"},
    {"stars without a block multiply", u"a * b;", "a O15 b => ;"},
    {"prefix minus on a number", u"-5;", "O14 Int 5 => ;"},
    {"postfix twice", u"a++ ++;", "a O7 O7 => ;"},
    {"prefix increment", u"++a;", "O6 a => ;"},
    {"cast of a name", u"(a) b;", "O26 a O27 b => ;"},
    {"a cast-shaped group before a minus casts", u"(x) - 1;", "O26 x O27 O14 Int 1 => ;"},
    {"pointer cast", u"(T*) p;", "O26 T *1 O27 p => ;"},
    {"pointer cast with spaced stars", u"(T * *) p;", "O26 T *2 O27 p => ;"},
    {"a cast of a group", u"(T)(a + b);", "O26 T O27 O26 a O17 b O27 => ;"},
    {"call without arguments", u"f();", "f 43(-1) 46 => ;"},
    {"call with modifiers", u"f(ref a, out b);", "f 43(ref) a 45(out) b 46 => ;"},
    {"call with plain arguments", u"f(a, b + 1);", "f 43(-1) a 45(-1) b O17 Int 1 46 => ;"},
    {"indexer", u"a[1, 2];", "a 44(-1) Int 1 45(-1) Int 2 46 => ;"},
    {"member path and call", u"a.b.c(x)[0];", "a O10 b O10 c 43(-1) x 46 44(-1) Int 0 46 => ;"},
    {"a group's \")\" is no end word", u"(a)) rest", "O26 a O27 => ) [ rest]", 17},
    {"value words", u"x = true || нет && пусто == контекст;", "x O23 Bool 1 O5 Bool 0 O4 Null O0 This => ;"},
    {"type test and metatype", u"a is b && metatype(c) != d;", "a O29 b O4 O31 O26 c O27 O1 d => ;"},
    {"address of", u"p = &a;", "p O23 O25 a => ;"},
    {"generic name called", u"List<int>.Make();", "List 40 int 42 O10 Make 43(-1) 46 => ;"},
    {"a well-formed list is a generic name", u"x = a < b > (c);", "x O23 a 40 b 42 43(-1) c 46 => ;"},
    {"comparisons", u"x = a < b;", "x O23 a O19 b => ;"},
    {"\">=\" never ends a generic list", u"Check(i < n, j >= 0);", "Check 43(-1) i O19 n 45(-1) j O3 Int 0 46 => ;"},
    {"a generic class after is", u"x is Box<int>)", "x O29 Box 40 int 42 => )", 17},
    {"a generic class in metatype", u"m = metatype(Box<int>);", "m O23 O31 O26 Box 40 int 42 O27 => ;"},
    {"a generic class after is, then more", u"x is Pair<int, int> && y)", "x O29 Pair 40 int 41 int 42 O4 y => )", 17},
    {"numbers", u"x = 1.5 + 2;", "x O23 Double 1.5 O17 Int 2 => ;"},
    {"character constants", u"s = 'a' + '\\n' + '\\'' + '\\т';", "s O23 'a' O17 '10' O17 ''' O17 '9' => ;"},
};
INSTANTIATE_TEST_SUITE_P(Parser, ExpressionShapes, ::testing::ValuesIn(Shapes));

const Case Errors[] = {
    {"extra closing bracket", u"a);", "E37 at 1:2"},
    {"unclosed bracket at the end word", u"(a;", "E40 at 1:3"},
    {"unclosed bracket at the text end", u"(a", "E33 at 1:3"},
    {"operand expected at the text end", u"a +", "E32 at 1:4"},
    {"empty expression", u";", "E32 at 1:1"},
    {"no cast of a product", u"(a * b) c;", "E36 at 1:9"},
    {"no cast to a generic type", u"(List<X>) y;", "E36 at 1:9"},
    {"empty indexer", u"a[];", "E38 at 1:3"},
    {"number after a dot", u"a.5;", "E42 at 1:3"},
    {"bad escape", u"'\\q'", "E44(q) at 1:3"},
    {"two units in a character constant", u"'ab'", "E45 at 1:3"},
    {"apostrophe at the text end", u"x = '", "E43 at 1:6"},
    {"value word after an operand", u"a true;", "E41 at 1:3"},
    {"string after an operand", u"a \"s\";", "E47 at 1:3"},
    {"character after an operand", u"a 'c';", "E36 at 1:3"},
    {"invalid symbol", u"a @ b;", "E30 at 1:3"},
    {"unfinished string", u"x = \"ab", "E46 at 1:8"},
    {"reserved word", u"x = if;", "E23 at 1:5"},
    {"a declaration outside a block", u"a b;", "E39 at 1:3"},
    {"a declaration in a call", u"f(x.y z);", "E39 at 1:7"},
    {"a generic name takes no operator", u"a<b> + c;", "E36 at 1:6"},
};
INSTANTIATE_TEST_SUITE_P(Errors, ExpressionShapes, ::testing::ValuesIn(Errors));

// A conditional's second branch inherits the groups of the calls around it.
const Case Conditionals[] = {
    {"plain", u"c ? a : b;", "c O28 a 36 b 37 => ;"},
    {"in a group", u"(c ? a : b) + 1;", "O26 c O28 a 36 b 37 O27 O17 Int 1 => ;"},
    {"in a group in an argument", u"f((c ? a : b), d);", "f 43(-1) O26 c O28 a 36 b 37 O27 45(-1) d 46 => ;"},
    {"in an argument", u"f(c ? a : b, d);", "f 43(-1) c O28 a 36 b 37 45(-1) d 46 => ;"},
    {"in a group with end set 17", u"(c ? a : b)) x", "O26 c O28 a 36 b 37 O27 => ) [ x]", 17},
    {"in two groups with end set 17", u"((c ? a : b))) x", "O26 O26 c O28 a 36 b 37 O27 O27 => ) [ x]", 17},
    {"nested in the first branch", u"c ? a ? x : y : b;", "c O28 a O28 x 36 y 37 36 b 37 => ;"},
    {"nested in the second branch", u"c ? a : b ? x : y;", "c O28 a 36 b O28 x 36 y 37 37 => ;"},
    {"nested second branches in a group", u"(c ? a : d ? x : y) * 2;",
     "O26 c O28 a 36 d O28 x 36 y 37 37 O27 O15 Int 2 => ;"},
    {"unclosed group", u"(c ? a : b;", "E40 at 1:11"},
    {"unclosed group at the text end", u"(c ? a : b", "E33 at 1:11"},
    {"extra bracket", u"c ? a : b);", "E37 at 1:10"},
};
INSTANTIATE_TEST_SUITE_P(Conditional, ExpressionShapes, ::testing::ValuesIn(Conditionals));

TEST(ExpressionParser, ArgumentModifiersKeepTheirWords) {
    ExpressionParse parse(u"f(ref a, out b, c);");
    ASSERT_EQ(parse.Run(), "f 43(ref) a 45(out) b 45(-1) c 46 => ;");
    const auto *item = parse.expression->Next(parse.expression->First());
    const auto &begin = static_cast<const KScriptParsedExp::KSeqItemArgsBegin &>(*item);
    EXPECT_EQ(begin.Begin.Column, 2);  // the "("
    EXPECT_EQ(begin.ModifierLexeme.Begin.Column, 3);
    EXPECT_EQ(begin.ModifierLexeme.End.Column, 6);
    item = parse.expression->Next(parse.expression->Next(item));
    EXPECT_EQ(item->Begin.Column, 10);  // "out"
    EXPECT_EQ(item->End.Column, 13);
    item = parse.expression->Next(parse.expression->Next(item));
    EXPECT_EQ(item->Begin.Column, 15);  // the ","
}

TEST(ExpressionParser, BothEndSetsReachTheSecondBranch) {
    ExpressionParse parse(u"c ? 1 : 2;");
    EXPECT_EQ(parse.Run(1, 2), "c O28 Int 1 36 Int 2 37 => ;");
    ExpressionParse second(u"a : b");
    EXPECT_EQ(second.Run(1, 20), "a => : [ b]");
}

TEST(ExpressionParser, EmptyExpressionGetsItsRanges) {
    ExpressionParse parse(u"  /* c */ x;");
    parse.reader.code.LastToken.Begin = parse.reader.code.Position;
    ASSERT_EQ(parse.Run(), "x => ;");
    EXPECT_EQ(parse.expression->Begin.Column, 11);
    EXPECT_EQ(parse.expression->End.Column, 11);
    EXPECT_EQ(parse.expression->LeadLexeme.Begin.Column, 1);
}

TEST(ExpressionParser, InitialiserStarts) {
    ExpressionParse arguments(u"(1, 2);");
    arguments.expression->Target.Kind = KScriptParsedExp::KTarget::Field;
    EXPECT_EQ(arguments.Run(), "43(-1) Int 1 45(-1) Int 2 46 => ;");

    ExpressionParse operand(u"(1) + 2;");
    operand.expression->Target.Kind = KScriptParsedExp::KTarget::Field;
    EXPECT_EQ(operand.Run(), "E36 at 1:5");

    ExpressionParse empty(u";");
    empty.expression->Target.Kind = KScriptParsedExp::KTarget::Field;
    EXPECT_EQ(empty.Run(), "E34 at 1:1");

    ExpressionParse parent(u"Base.Inner<T>(x) {");
    parent.expression->Target.Kind = KScriptParsedExp::KTarget::ParentClass;
    EXPECT_EQ(parent.Run(11), "Base O10 Inner 40 T 42 43(-1) x 46 => {");

    ExpressionParse noParent(u"{");
    noParent.expression->Target.Kind = KScriptParsedExp::KTarget::ParentClass;
    EXPECT_EQ(noParent.Run(11), "E31 at 1:1");
}

// Strings: joined constants, escapes, line breaks, and the room each reserves in the objects area.
TEST(ExpressionParser, StringConstants) {
    EXPECT_EQ(ParseText(u"s = \"ab\" /*c*/ \"cd\";"), "s O23 \"abcd\" => ;");
    EXPECT_EQ(ParseText(u"s = \"a\\tb\" \"c\";"), "s O23 \"a\tbc\" => ;");
    EXPECT_EQ(ParseText(u"s = \"ab  \n  cd\";"), "s O23 \"ab  cd\" => ;");
    EXPECT_EQ(ParseText(u"s = \"ab\\\r\ncd\\\"\";"), "s O23 \"abcd\"\" => ;");
    EXPECT_EQ(ParseText(u"s = \"\\x\";"), "E44(x) at 1:7");

    ExpressionParse raw(u"\"abc\";", 5);
    ASSERT_EQ(raw.Run(), "\"abc\" => ;");
    EXPECT_EQ(raw.objectsSize, 32);
    auto &item = static_cast<KScriptParsedExp::KSeqItemString &>(*raw.expression->First());
    EXPECT_EQ(item.Text, nullptr);  // an unchanged constant keeps its source range
    EXPECT_EQ(item.Raw.Begin.Column, 2);
    EXPECT_EQ(item.Raw.End.Column, 5);

    ExpressionParse joined(u"\"ab\" \"c\" + \"\";");
    ASSERT_EQ(joined.Run(), "\"abc\" O17 \"\" => ;");
    EXPECT_EQ(joined.objectsSize, 24 + 18);

    ExpressionParse full(u"x = \"abc\";", 0x7FFFFFF0);
    EXPECT_EQ(full.Run(), "E?Строковые константы превышают допустимый размер образа at 1:5");
}

TEST(ExpressionParser, LineEndInCharacterConstantCountsAsLine) {
    EXPECT_EQ(ParseText(u"'\n' @"), "E30 at 2:3");
    EXPECT_EQ(ParseText(u"x = '\n';"), "x O23 '10' => ;");
}

TEST(ExpressionParser, NestingIsLimited) {
    auto calls = [](int depth) {
        std::u16string text;
        for (int k = 0; k < depth; ++k) text += u"f(";
        text += u"x";
        text += std::u16string(size_t(depth), u')');
        return text + u";";
    };
    const std::string nesting = "E?Слишком глубокая вложенность конструкций (допускается не более 256 уровней)";
    EXPECT_EQ(ParseText(calls(256)).substr(0, 6), "f 43(-");
    EXPECT_EQ(ParseText(calls(257)), nesting + " at 1:514");
    EXPECT_EQ(ParseText(calls(100000)), nesting + " at 1:514");

    std::u16string branches;
    for (int k = 0; k < 100000; ++k) branches += u"c ? ";
    EXPECT_EQ(ParseText(branches).substr(0, nesting.size()), nesting);
    std::u16string seconds;
    for (int k = 0; k < 100000; ++k) seconds += u"c ? a : ";
    EXPECT_EQ(ParseText(seconds).substr(0, nesting.size()), nesting);
    std::u16string indexers;
    for (int k = 0; k < 100000; ++k) indexers += u"a[";
    EXPECT_EQ(ParseText(indexers).substr(0, nesting.size()), nesting);
}

TEST(ExpressionParser, LexemeIsKeyword) {
    using namespace keyword_rows;
    const std::u16string text = u"true trueish да";
    const char16_t *p = text.c_str();
    const KSourcePosition at{p, 0, 1, 1};
    auto range = [&](int first, int last) {
        KScriptLexeme lexeme{at, at};
        lexeme.Begin.Pointer = p + first;
        lexeme.End.Pointer = p + last;
        return lexeme;
    };
    EXPECT_TRUE(LexemeIsKeyword(range(0, 4), RowTrue));
    EXPECT_FALSE(LexemeIsKeyword(range(5, 12), RowTrue));
    EXPECT_TRUE(LexemeIsKeyword(range(13, 15), RowYes));
    EXPECT_FALSE(LexemeIsKeyword(range(0, 4), RowFalse));
    EXPECT_THROW(LexemeIsKeyword(range(0, 4), KeywordRowCount), EKListError);
}

}  // namespace
