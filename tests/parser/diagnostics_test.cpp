/*
 * Checks the message store, the reader calls that report into it and the fixed lexemes used where
 * no source place exists. A report made through a reader stores a message with its lexeme and then
 * throws KScriptParseError, while the Store calls add a message and return. The exception itself
 * carries no detail, so the tests catch it first and then look in the store for the text, kind and
 * range. Readers share one store with their copies, which the tests reach as reader.messages.
 */
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "parser/Code.h"

namespace {

TEST(Diagnostics, ParseErrorTextIsQuestionMark) {
    try {
        KDiagnostics::ThrowParseError();
        FAIL();
    } catch (const KScriptParseError &e) {
        EXPECT_EQ(Text(e.Message()), u"?");
    }
}

TEST(Diagnostics, ReportThroughACopyLandsInTheOriginalStore) {
    TestReader reader(u"x /* open");
    ASSERT_TRUE(reader.code.ReadIdentifier(true, false));
    {
        // The copy has a position of its own but reports into the same store. A failed trial read
        // therefore leaves its message behind after the copy is gone, while the original stays at
        // column 2, just after "x".
        KCode lookahead = reader.code;
        EXPECT_THROW(lookahead.ReadIdentifier(true, false), KScriptParseError);
    }
    ASSERT_EQ(reader.messages.Count(), 1);
    EXPECT_EQ(&reader.code.Diagnostics(), &reader.messages);
    EXPECT_EQ(Text(reader.messages[0].Text), EnglishMessage(MessageCommentNotFinished));
    EXPECT_EQ(reader.messages[0].Lexeme.Begin.Column, 10);  // the text end
    EXPECT_EQ(reader.code.Position.Column, 2);              // the reader itself did not move
}

TEST(Diagnostics, StoredInOrderWithCompanions) {
    TestReader reader(u"abc");
    const KScriptLexeme first = {reader.code.Position, reader.code.Position};
    reader.messages.StoreError(UString(u"error"), first);
    reader.messages.StoreInfo(UString(u"note 1"), EmptyLexeme);
    reader.messages.StoreInfo(UString(u"note 2"), first);
    // Throwing on its own stores nothing: the count below is still the three messages stored by
    // hand.
    EXPECT_THROW(KDiagnostics::ThrowParseError(), KScriptParseError);
    ASSERT_EQ(reader.messages.Count(), 3);
    EXPECT_EQ(reader.messages[0].Kind, KStoredMessage::Error);
    EXPECT_EQ(Text(reader.messages[0].Text), u"error");
    EXPECT_EQ(reader.messages[1].Kind, KStoredMessage::Info);
    EXPECT_EQ(reader.messages[1].Lexeme.Begin.Source, -1);
    EXPECT_EQ(Text(reader.messages[2].Text), u"note 2");
}

TEST(Diagnostics, ThrowingReports) {
    TestReader reader(u"( x");
    ASSERT_TRUE(reader.code.MatchLiteral(u"(", true));
    // The place comes from the last token read, the "(" matched above, hence columns 1 to 2 below,
    // not the unread "x".
    EXPECT_THROW(reader.code.ReportErrorAtToken(UString(u"at token")), KScriptParseError);
    EXPECT_THROW(reader.code.ReportExpectedKeyword(keyword_rows::RowElseIf), KScriptParseError);
    EXPECT_THROW(reader.code.ReportExpected(u"("), KScriptParseError);
    EXPECT_THROW(reader.messages.ReportErrorAt(UString(u"at lexeme"), ResultLexeme), KScriptParseError);
    // The message language is a global read when the text is built. It must go back to 1 here, or
    // later tests in this process would compare against the wrong language.
    MessageLanguage = 0;
    EXPECT_THROW(reader.code.ReportExpectedSet(KCode::LexemeSets[15]), KScriptParseError);
    MessageLanguage = 1;

    ASSERT_EQ(reader.messages.Count(), 5);
    const KScriptLexeme &token = reader.messages[0].Lexeme;
    EXPECT_EQ(token.Begin.Column, 1);
    EXPECT_EQ(token.End.Column, 2);
    EXPECT_EQ(Text(reader.messages[1].Text), u"'else if' is expected");
    EXPECT_EQ(Text(reader.messages[2].Text), u"'(' is expected");
    // An expected word isn't in the source, so its message gets an empty range: both ends point at
    // the same unit.
    EXPECT_EQ(reader.messages[2].Lexeme.Begin.Pointer, reader.messages[2].Lexeme.End.Pointer);
    EXPECT_EQ(reader.messages[3].Lexeme.Begin.Line, -1);
    EXPECT_EQ(Text(reader.messages[4].Text), u"Ожидается ', >'");
}

// The error count counts errors only; truncating keeps the first messages in their order.
TEST(Diagnostics, ErrorCountAndTruncate) {
    KDiagnostics store;
    store.StoreError(UString(u"e1"), EmptyLexeme);
    store.StoreInfo(UString(u"i1"), EmptyLexeme);
    store.StoreErrorAtPosition(UString(u"e2"), ResultLexeme.Begin);
    EXPECT_EQ(store.Count(), 3);
    EXPECT_EQ(store.ErrorCount(), 2);
    EXPECT_EQ(store[2].Lexeme.End.Pointer, ResultLexeme.Begin.Pointer);  // a position stands for an empty range
    store.Truncate(5);
    EXPECT_EQ(store.Count(), 3);
    // Truncate takes the number of messages to keep, so 5 above changed nothing. Keeping 2 drops
    // "e2", and the error count must fall with it from 2 to 1.
    store.Truncate(2);
    ASSERT_EQ(store.Count(), 2);
    EXPECT_EQ(Text(store[1].Text), u"i1");
    EXPECT_EQ(store.ErrorCount(), 1);
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.ErrorCount(), 0);
}

// Storing a message built from one already in the store, while the store grows and moves.
TEST(Diagnostics, StoreGrowsWhileReferringToItself) {
    TestReader reader(u"x");
    reader.messages.StoreError(UString(u"first"), EmptyLexeme);
    for (int k = 0; k < 250; ++k) reader.messages.StoreInfo(reader.messages[0].Text, reader.messages[0].Lexeme);
    ASSERT_EQ(reader.messages.Count(), 251);
    EXPECT_EQ(Text(reader.messages[250].Text), u"first");
}

TEST(Diagnostics, FixedLexemes) {
    EXPECT_EQ(EmptyLexeme.Begin.Pointer, nullptr);
    EXPECT_EQ(EmptyLexeme.End.Source, -1);
    EXPECT_EQ(EmptyLexeme.Begin.Line, 0);
    // The pointers span real text although line and column are -1, so code may print this lexeme
    // but can't show a place for it.
    EXPECT_EQ(std::u16string(ResultLexeme.Begin.Pointer, ResultLexeme.End.Pointer), u"result");
    EXPECT_EQ(ResultLexeme.End.Column, -1);
}

}  // namespace
