/*
 * Gives a KParseState three parse objects and checks that after Release their pointers are null,
 * the loop depth is zero and no enum callback is set.
 */
#include <gtest/gtest.h>

#include <memory>

#include "parser/ParseState.h"

TEST(ParseState, ReleaseFreesEveryParseObject) {
    KParseState parse;
    parse.ParsedType = std::make_unique<KScriptParsedType>();
    parse.ParsedType2 = std::make_unique<KScriptParsedType>();
    parse.ParsedExp = std::make_unique<KScriptParsedExp>();
    parse.Release();
    EXPECT_EQ(parse.ParsedType, nullptr);
    EXPECT_EQ(parse.ParsedType2, nullptr);
    EXPECT_EQ(parse.ParsedExp, nullptr);
    EXPECT_EQ(parse.LoopDepth, 0);
    EXPECT_EQ(parse.OnEnumDeclared, nullptr);
}
