// The punctuation word sets of the reader and their texts in the expected-words messages.
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "core/Localization.h"
#include "parser/Code.h"

namespace {

TEST(LexemeSets, CountsAndSharedWordPointers) {
    const KCode::KLexemeSet &set18 = KCode::LexemeSets[18];
    EXPECT_EQ(set18.FullCount, 2);
    EXPECT_EQ(set18.ShortCount, 1);
    // These expectations compare addresses, not characters: a set points at the entries of Lexemes
    // themselves, and MatchLexemeSet returns such a pointer for its caller to compare.
    EXPECT_EQ(set18.Words[0], KCode::Lexemes[1]);  // ","
    EXPECT_EQ(set18.Words[1], KCode::Lexemes[8]);  // ")"
    EXPECT_EQ(KCode::LexemeSets[17].ShortCount, 0);
    EXPECT_EQ(KCode::LexemeSets[10].Words[4], KCode::Lexemes[5]);  // "{"
}

TEST(LexemeSets, ExpectedWordsTexts) {
    EXPECT_EQ(Text(KCode::LexemeSetsText(KCode::LexemeSets[9], KCode::LexemeSets[3])), u"'(', '=', ',', ';' or '{'");
    EXPECT_EQ(Text(KCode::LexemeSetsText(KCode::LexemeSets[1], KCode::LexemeSets[17])), u"',' or ')'");
    // The text of a single set is its bare words with blanks between them, without the quotes and
    // the final "or" of the two-set form.
    EXPECT_EQ(Text(KCode::LexemeSetText(KCode::LexemeSets[18])), u", )");
    // Only the joining word before the last item depends on the language.
    MessageLanguage = 0;
    EXPECT_EQ(Text(KCode::LexemeSetsText(KCode::LexemeSets[9], KCode::LexemeSets[3])), u"'(', '=', ',', ';' или '{'");
    MessageLanguage = 1;
}

}  // namespace
