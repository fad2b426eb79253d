/*
 * Runs the reading operations of KCode over short texts and checks what each leaves behind: the
 * reader's position, the last token and the stored messages. A TestReader joins one text, a reader
 * and a message store, so cases do not influence each other. Lines and columns count from 1, and
 * an end column is the one after the last unit. An operation that reports stores one message and
 * then throws KScriptParseError, while one that does not report returns false, null or -1. Most
 * groups are tables of cases run by one loop.
 */
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "parser/Code.h"

namespace {
using namespace keyword_rows;

// A token is a pair of pointers into the source, so this is the raw text between them, with any
// blanks and comments a two-word keyword spans.
std::u16string TokenText(const KCode &code) {
    return std::u16string(code.LastToken.Begin.Pointer, code.LastToken.End.Pointer);
}

// Reads `names` names; the last one is checked with its range.
struct NameCase {
    const char *name;
    std::u16string text;
    int names;
    std::u16string expected;
    // The column is that of the name's first unit and endColumn the one after its last, so "name"
    // at column 19 ends at 23.
    int line, column, endColumn;
};

const NameCase NameCases[] = {
    {"TAB counts 8", u"a\tb", 2, u"b", 1, 10, 11},
    {"TAB in a comment counts 8", u"/*\t*/x", 1, u"x", 1, 13, 14},
    {"CR LF twice", u"\r\n\r\nx", 1, u"x", 3, 1, 2},
    {"LF then CR are two line ends", u"\n\rx", 1, u"x", 3, 1, 2},
    {"lone CR", u"\rx", 1, u"x", 2, 1, 2},
    {"nested block comment", u"/* a /* b */ c */ name", 1, u"name", 1, 19, 23},
    {"line comment holds a comment opening", u"// /* \nname", 1, u"name", 2, 1, 5},
    {"underscore, letter, digit", u"  _a1 ", 1, u"_a1", 1, 3, 6},
    {"Cyrillic name, then a Latin one", u"Имя1 x", 2, u"x", 1, 6, 7},
    {"value words are no reserved words", u"value", 1, u"value", 1, 1, 6},
    {"a pair counts two columns", u"/*\xD83D\xDE00*/y", 1, u"y", 1, 7, 8},
};

TEST(Reader, NamesAndTheirPositions) {
    for (const NameCase &c : NameCases) {
        SCOPED_TRACE(c.name);
        TestReader reader(c.text);
        // The first argument turns reporting on. Each read replaces LastToken, so the checks below
        // see only the last name.
        for (int k = 0; k < c.names; ++k) ASSERT_TRUE(reader.code.ReadIdentifier(true, false));
        EXPECT_EQ(TokenText(reader.code), c.expected);
        EXPECT_EQ(reader.code.LastToken.Begin.Line, c.line);
        EXPECT_EQ(reader.code.LastToken.Begin.Column, c.column);
        EXPECT_EQ(reader.code.LastToken.End.Column, c.endColumn);
        EXPECT_EQ(reader.code.LastToken.Begin.Source, 0);
    }
}

// FindReservedKeyword: the row found and the text it consumed.
struct KeywordCase {
    std::u16string text;
    // Here -1 means that no reserved word starts at the position; the consumed text is then left
    // empty and not compared.
    int row;
    std::u16string consumed;
};

// A word must end where the keyword ends: a letter or digit after it prevents the match, a bracket
// does not. The two words of "else if" may be separated by blanks, line ends or comments, but need
// some separator and must be of the same language. If the second word fails, the result falls back
// to plain "else" and the token ends after that word, as in "else ifx".
const KeywordCase KeywordCases[] = {
    {u"возврат", RowReturn, u"возврат"},
    {u"else /*c*/ if", RowElseIf, u"else /*c*/ if"},
    {u"else/*c*/if", RowElseIf, u"else/*c*/if"},
    {u"else    if(", RowElseIf, u"else    if"},
    {u"иначе \n если", RowElseIf, u"иначе \n если"},
    {u"elseif", -1, u""},
    {u"else ifx", RowElse, u"else"},
    {u"иначе if", RowElse, u"иначе"},
    {u"{", RowOpenBrace, u"{"},
    {u"value", -1, u""},
    {u"class{", RowClass, u"class"},
    {u"class(", RowClass, u"class"},
    {u"class", RowClass, u"class"},
    {u"classes", -1, u""},
    {u"class1", -1, u""},
    {u"  out", RowOut, u"out"},
};

TEST(Reader, FindReservedKeyword) {
    for (const KeywordCase &c : KeywordCases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        TestReader reader(c.text);
        EXPECT_EQ(reader.code.FindReservedKeyword(), c.row);
        if (c.row >= 0) {
            EXPECT_EQ(TokenText(reader.code), c.consumed);
        }
    }
}

TEST(Reader, ReadNumber) {
    struct {
        std::u16string text;
        int expected, kind;
        // Integers use all 32 bits: 4294967295 is accepted and read back as -1, and 2147483648 as
        // INT_MIN. Leading zeros do not change the base, so "007x" gives 7 and stops before the
        // "x".
        double value;  // the integer as a double for kind 1
        int column;    // after the number
    } const cases[] = {
        {u"12.5", KCode::NumberAny, KCode::NumberReal, 12.5, 5},
        {u"7. ", KCode::NumberReal, KCode::NumberReal, 7.0, 3},
        {u"0.1", KCode::NumberAny, KCode::NumberReal, 0.1, 4},
        {u"123456789012345.75", KCode::NumberAny, KCode::NumberReal, 123456789012345.75, 19},
        {u"1.0000000001", KCode::NumberAny, KCode::NumberReal, 1.0000000001, 13},
        {u"42;", KCode::NumberInteger, KCode::NumberInteger, 42, 3},
        {u"4294967295", KCode::NumberAny, KCode::NumberInteger, -1, 11},
        {u"2147483648", KCode::NumberAny, KCode::NumberInteger, INT_MIN, 11},
        {u"007x", KCode::NumberAny, KCode::NumberInteger, 7, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        TestReader reader(c.text);
        KCode::KNumber number;
        // Filling the number with ones first makes bytes that ReadNumber does not write show up in
        // the check of the high half.
        std::memset(&number, 0xFF, sizeof number);
        // The number is read without a token read before it, so the test marks the token's start
        // itself; ReadNumber sets the end.
        reader.code.LastToken.Begin = reader.code.Position;
        reader.code.ReadNumber(number, c.expected);
        // The kind decides which member of the value may be read below, so a wrong kind has to
        // stop the test here.
        ASSERT_EQ(number.Kind, c.kind);
        if (c.kind == KCode::NumberReal) {
            // The comparison is exact, without a tolerance: the reader must arrive at the same
            // double as the compiler does for the literal.
            EXPECT_EQ(number.Value.Real, c.value);
        } else {
            EXPECT_EQ(number.Value.Integer, int(c.value));
            uint32_t high;  // the value's other 4 bytes are defined as well
            std::memcpy(&high, reinterpret_cast<const unsigned char *>(&number.Value) + 4, sizeof high);
            EXPECT_EQ(high, 0u);
        }
        EXPECT_EQ(reader.code.Position.Column, c.column);
        EXPECT_EQ(reader.code.LastToken.End.Column, c.column);
    }
}

// Operations that report: the stored message and where it points.
struct ErrorCase {
    const char *name;
    std::u16string text;
    // The operation runs on a fresh reader and must end in an exception; a plain false result
    // fails the case.
    std::function<void(KCode &)> action;
    std::u16string message;
    int line, column;
};

void ReadName(KCode &code) { code.ReadIdentifier(true, false); }
// The first read takes the valid name, so that the second one starts right before the faulty
// place.
void ReadTwoNames(KCode &code) {
    code.ReadIdentifier(true, false);
    code.ReadIdentifier(true, false);
}
void Skip(KCode &code) { code.SkipBlanks(); }
// The expected kind is captured by value because the returned function outlives this call.
std::function<void(KCode &)> Number(int expected) {
    return [expected](KCode &code) {
        KCode::KNumber number{};
        code.ReadNumber(number, expected);
    };
}

TEST(Reader, ReportsWithTheirPositions) {
    const ErrorCase cases[] = {
        {"one opening closed, one open", u"/* /* */", Skip, EnglishMessage(MessageCommentNotFinished), 1, 9},
        {"two openings, none closed", u"/* /*", Skip, EnglishMessage(MessageNestedCommentNotFinished), 1, 6},
        {"one opening", u"x\n/*", ReadTwoNames, EnglishMessage(MessageCommentNotFinished), 2, 3},
        {"stray closing", u" */", Skip, EnglishMessage(MessageCommentNotStarted), 1, 2},
        {"closing right after a name", u"a*/", ReadTwoNames, EnglishMessage(MessageCommentNotStarted), 1, 2},
        {"keyword as name", u" класс", ReadName, EnglishMessage(MessageKeywordAsName), 1, 2},
        {"Ё is no name letter", u"Ёлка", ReadName, EnglishMessage(MessageNameExpected), 1, 1},
        {"digit first", u"1a", ReadName, EnglishMessage(MessageNameExpected), 1, 1},
        {"text end", u"  ", ReadName, EnglishMessage(MessageSourceEndNameExpected), 1, 3},
        {"integer where a real is expected", u"3", Number(KCode::NumberReal), EnglishMessage(MessageRealExpected), 1,
         2},
        {"real where an integer is expected", u"3.5", Number(KCode::NumberInteger),
         EnglishMessage(MessageIntegerExpected), 1, 4},
        {"no digit", u"x", Number(KCode::NumberAny), EnglishMessage(MessageNumberExpected), 1, 1},
        {"integer past 32 bits", u"4294967296", Number(KCode::NumberAny), EnglishMessage(MessageIntegerTooLarge), 1, 1},
        {"integer far past 64 bits", u"99999999999999999999999", Number(KCode::NumberInteger),
         EnglishMessage(MessageIntegerTooLarge), 1, 1},
        {"real past every double", std::u16string(400, u'9') + u".0", Number(KCode::NumberAny),
         EnglishMessage(MessageRealExpected), 1, 1},
        {"set asked short", u" )", [](KCode &code) { code.MatchLexemeSet(KCode::LexemeSets[18], false, false, true); },
         EnglishMessage(MessageExpected, u", )"), 1, 2},
        {"either set", u"x",
         [](KCode &code) { code.MatchEitherLexemeSet(KCode::LexemeSets[1], KCode::LexemeSets[4], false, true, true); },
         EnglishMessage(MessageExpected, u"',' or ')'"), 1, 1},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        TestReader reader(c.text);
        EXPECT_THROW(c.action(reader.code), KScriptParseError);
        // Exactly one message must be stored, and the test stops otherwise because the first one
        // is read next.
        ASSERT_EQ(reader.messages.Count(), 1);
        const KStoredMessage &stored = reader.messages[0];
        EXPECT_EQ(stored.Kind, KStoredMessage::Error);
        EXPECT_EQ(Text(stored.Text), c.message);
        EXPECT_EQ(stored.Lexeme.Begin.Line, c.line);
        EXPECT_EQ(stored.Lexeme.Begin.Column, c.column);
        EXPECT_EQ(stored.Lexeme.Begin.Source, 0);
    }
}

TEST(Reader, KeywordAsNameCoversTheWord) {
    TestReader reader(u"класс;");
    EXPECT_FALSE(reader.code.ReadIdentifier(false, false));  // no report without the flag
    EXPECT_EQ(reader.messages.Count(), 0);
    // The word has been consumed although the read failed: five letters from column 1 leave the
    // reader at 6.
    EXPECT_EQ(reader.code.Position.Column, 6);  // left after the word
    // A second reader is needed because the first one already stands behind the word.
    TestReader reporting(u"класс;");
    EXPECT_THROW(reporting.code.ReadIdentifier(true, false), KScriptParseError);
    EXPECT_EQ(reporting.messages[0].Lexeme.End.Column, 6);
}

TEST(Reader, CommentClosingInsideLineCommentIsNoError) {
    TestReader reader(u"name // */");
    ASSERT_TRUE(reader.code.ReadIdentifier(true, false));
    // The failed match still skips the blank and the whole line comment, which is why the reader
    // is at the text end afterwards.
    EXPECT_FALSE(reader.code.MatchLiteral(u";", true));
    EXPECT_TRUE(reader.code.AtEnd());
    EXPECT_EQ(reader.messages.Count(), 0);
}

TEST(Reader, LexemeSetsAndLiterals) {
    TestReader reader(u" ) ,x");
    const KCode::KLexemeSet &set18 = KCode::LexemeSets[18];
    // With the first flag false only the short part of the set is tried, here the comma, so the
    // ")" is not taken. The next call passes true and matches it.
    EXPECT_EQ(reader.code.MatchLexemeSet(set18, false, true, false), nullptr);
    EXPECT_EQ(reader.code.Position.Column, 2);  // the blank stays skipped
    EXPECT_EQ(reader.code.LastToken.Begin.Column, 2);
    EXPECT_EQ(reader.code.LastToken.End.Column, 2);  // an empty token
    EXPECT_EQ(reader.code.MatchLexemeSet(set18, true, true, false), KCode::Lexemes[8]);
    EXPECT_EQ(reader.code.LastToken.End.Column, 3);
    // Peeking skips the blank before the comma but leaves the comma itself, which the match of
    // ",x" below still needs.
    EXPECT_TRUE(reader.code.PeekLiteral(u","));
    EXPECT_EQ(reader.code.Position.Column, 4);
    EXPECT_TRUE(reader.code.MatchLiteral(u",x", true));
    EXPECT_EQ(TokenText(reader.code), u",x");
    EXPECT_FALSE(reader.code.MatchLiteral(u"y", false));
}

TEST(Reader, ScanToCharCountsTabAsOne) {
    TestReader reader(u"a\tb\"rest");
    // The token ends before the quote while the reader moves past it: "a", TAB, "b" and the quote
    // fill columns 1 to 4, which leaves 5. With the TAB width used for blanks it would be 12.
    EXPECT_TRUE(reader.code.ScanToChar(u'"'));
    EXPECT_EQ(TokenText(reader.code), u"a\tb");
    EXPECT_EQ(reader.code.Position.Column, 5);
    TestReader open(u"ab\r\ncd");
    // Without the character the scan runs to the text end, and the token covers everything passed.
    // CR LF counts as one line end here too.
    EXPECT_FALSE(open.code.ScanToChar(u'"'));
    EXPECT_EQ(open.code.Position.Line, 2);
    EXPECT_EQ(open.code.Position.Column, 3);
    EXPECT_EQ(TokenText(open.code), u"ab\r\ncd");
}

TEST(Reader, MatchKeywordTriesBothLanguages) {
    TestReader reader(u"класс class ref");
    EXPECT_TRUE(reader.code.MatchKeyword(keyword_rows::RowClass));
    EXPECT_TRUE(reader.code.MatchKeyword(keyword_rows::RowClass));
    // A keyword that does not match leaves "ref" in place for the next call.
    EXPECT_FALSE(reader.code.MatchKeyword(keyword_rows::RowOut));
    EXPECT_TRUE(reader.code.MatchKeyword(keyword_rows::RowRef));
    EXPECT_THROW(reader.code.MatchKeyword(KeywordRowCount), EKListError);
}

TEST(Reader, SetTextResetsAllButTheStore) {
    TestReader reader(u"]");
    // Leaves a stored message and a used token behind, so that the reset has something to clear
    // and something to keep.
    EXPECT_THROW(reader.code.ReportExpected(u"("), KScriptParseError);
    const std::u16string other = u"\n  x";
    reader.code.SetText(other.c_str(), int(other.size()), 3);
    EXPECT_EQ(reader.code.Position.Source, 3);
    EXPECT_EQ(reader.code.Position.Line, 1);
    // A source of -1 marks a token that has not been read yet.
    EXPECT_EQ(reader.code.LastToken.Begin.Source, -1);
    ASSERT_TRUE(reader.code.ReadIdentifier(true, false));
    EXPECT_EQ(reader.code.LastToken.Begin.Line, 2);
    EXPECT_EQ(reader.code.LastToken.Begin.Column, 3);
    // Still the one message from before SetText: the new text neither removed it nor added
    // another.
    EXPECT_EQ(reader.messages.Count(), 1);
}

}  // namespace
