// The statement parser: the trees of bodies, the statement errors, locals of exception parts, block
// numbers and the nesting guard.
#include <gtest/gtest.h>

#include "RoutineTestSupport.h"
#include "core/Localization.h"
#include "model/ParsedType.h"
#include "model/ScriptLookup.h"

namespace {
using Exp = KScriptParsedExp;

// One body text with the outcome expected from parsing it: either the printed tree or an error
// followed by "at line:column". Columns start at 1 and count characters, so in "{ return; }" the
// semicolon is at 1:9.
struct BodyCase {
    const char *name;
    std::u16string text;
    std::string outcome;
    // False parses the text as a procedure's body, which reverses the rule for return: a value is
    // then an error, and its absence is accepted.
    bool function = true;
};

class Bodies : public RoutineParseTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(Bodies, ReadAsTreeOrError) {
    const BodyCase &c = GetParam();
    EXPECT_EQ(Body(c.text, c.function), c.outcome) << c.name;
    // Has to hold after errors too: "{ for (;;) break }" fails while still inside the loop, and a
    // depth left above zero would let a later break outside a loop pass.
    EXPECT_EQ(parse.LoopDepth, 0) << c.name;
}

// Stray semicolons leave nothing in the tree, but an empty statement under an if prints as "-" and
// an empty block as "{}". A returned value becomes an assignment to result. Errors point at the
// token that cannot be accepted: in "{ if () x; }" that is the closing parenthesis, at 1:7, and in
// "{ x;" it is the end of the text, at 1:5. The second group of rows holds the errors.
const BodyCase BodyCases[] = {
    {"a return assigns the result", u"{ return (x); }", "{return(result OpAssign x)}"},
    {"a procedure's return", u"{ return; }", "{return}", false},
    {"expression statements and empty ones", u"{ ; a = b; ; { } f(1); }",
     "{a OpAssign b; {}; f MethodArgsBegin(-1) Int 1 ArgsEnd}"},
    {"an else-if chain", u"{ if (a) s1; else if (b) s2; else s3; }", "{if(a) s1 elif(b) s2 else s3}"},
    {"else goes to the inner if", u"{ if (a) if (b) s1; else s2; }", "{if(a) if(b) s1 else s2}"},
    {"an empty then-statement", u"{ if (a) ; }", "{if(a) -}"},
    {"an empty block as then-statement", u"{ if (a) { } else { x; } }", "{if(a) {} else {x}}"},
    {"a loop without header parts", u"{ for (;;) s; }", "{for(;;) s}"},
    {"a loop with its parts", u"{ for (i = 0; i < n; i++) { break; continue; } }",
     "{for(i OpAssign Int 0;i OpLess n;i OpPostIncrement) {break; continue}}"},
    {"break in a try in a loop", u"{ for (;;) try { break; } finally { } }", "{for(;;) try{break} finally{}}"},
    {"try with its parts", u"{ try { a; } exception (K e) { throw; } exception { { throw; } } finally { b; } }",
     "{try{a} exception{throw} exception{{throw}} finally{b}}"},
    {"a try alone", u"{ try { } }", "{try{}}"},
    {"a throw", u"{ throw (x); }", "{throw(x)}"},
    {"Russian keywords", u"{ если (а) возврат (б); иначе цикл (;;) прервать; }",
     "{if(а) return(result OpAssign б) else for(;;) break}"},

    {"return without value in a function", u"{ return; }", "MessageExpected(() at 1:9"},
    {"return with value in a procedure", u"{ return (1); }",
     "E?Для процедуры возвращаемое значение недопустимо at 1:11", false},
    {"an empty condition", u"{ if () x; }", "MessageOperandExpected at 1:7"},
    {"an empty returned value", u"{ return (); }", "MessageOperandExpected at 1:11"},
    {"an empty thrown value", u"{ throw (); }", "MessageOperandExpected at 1:10"},
    {"else without if", u"{ else x; }", "E?Оператор 'else' без предшествуюшего оператора 'if' at 1:3"},
    {"else if without if", u"{ x; else if (a) y; }", "E?Оператор 'else if' без предшествуюшего оператора 'if' at 1:6"},
    {"a declaration in a loop header", u"{ for (int i = 0;;) x; }", "MessageCannotDeclareHere at 1:12"},
    {"a declaration as then-statement", u"{ if (a) int i; }", "MessageCannotDeclareHere at 1:14"},
    {"break outside a loop", u"{ break; }", "E?Оператор прерывания вне тела цикла at 1:3"},
    {"continue after a loop", u"{ for (;;) x; continue; }", "E?Оператор следующей итерации вне тела цикла at 1:15"},
    {"a part after a catch-all", u"{ try { } exception { } exception (K e) { } }",
     "E?Блок перехвата всех исключений должен располагаться в конце at 1:25"},
    {"two catch-alls", u"{ try { } exception { } exception { } }",
     "E?Дубликат блока перехвата всех исключений недопустим at 1:25"},
    {"a rethrow in the try block", u"{ try { throw; } exception { } }",
     "E?Оператор регенерации исключения должен располагаться внутри блока исключений at 1:9"},
    {"an exception part without try", u"{ exception { } }",
     "E?Блок исключений должен следовать за явным простым блоком или блоком исключений at 1:3"},
    {"an exception part after finally", u"{ try { } finally { } exception { } }",
     "E?Блок исключений должен следовать за явным простым блоком или блоком исключений at 1:23"},
    {"finally without try", u"{ finally { } }",
     "E?Блок финализации должен следовать за явным простым блоком или блоком исключений at 1:3"},
    {"a close brace for a statement", u"{ if (a) }", "MessageUnexpectedCloseBrace at 1:10"},
    {"a keyword that starts no statement", u"{ static x; }", "MessageInvalidKeywordPlace at 1:3"},
    {"a missing semicolon", u"{ for (;;) break }", "MessageExpected(;) at 1:18"},
    {"a missing brace after try", u"{ try x; }", "MessageExpected({) at 1:7"},
    {"a missing body brace", u"x", "MessageExpected({) at 1:1"},
    {"a body without its end", u"{ x;", "MessageOperandExpected at 1:5"},
};
// No name generator is given, so the generated tests are told apart by index; the row's name
// appears in the failure text instead.
INSTANTIATE_TEST_SUITE_P(Parser, Bodies, ::testing::ValuesIn(BodyCases));

// Checks ValueDiscarded for each place an expression can stand in these four statements.
// Conditions and thrown values are needed by their statement; expression statements and the loop's
// first and last parts are run for their effect.
TEST_F(RoutineParseTest, ExpressionsKnowWhetherTheirValueIsUsed) {
    ASSERT_EQ(Body(u"{ if (a) b; for (i; c; s) ; return (r); throw (t); }"),
              "{if(a) b; for(i;c;s) -; return(result OpAssign r); throw(t)}");
    // The casts below are unchecked and rely on the order and kinds of the statements, which the
    // tree comparison above has just confirmed.
    const auto &body = *routine->Body;
    const auto &branch = static_cast<const KScriptObjIf &>(*body.Statements[0]);
    const auto &loop = static_cast<const KScriptObjFor &>(*body.Statements[1]);
    const auto &ret = static_cast<const KScriptObjReturn &>(*body.Statements[2]);
    const auto &thrown = static_cast<const KScriptObjThrow &>(*body.Statements[3]);
    // Valid only for nodes that are expressions; branch.Then qualifies because "b;" is a plain
    // expression statement.
    auto discarded = [](const std::unique_ptr<KScriptObj> &e) { return static_cast<const Exp &>(*e).ValueDiscarded; };
    EXPECT_FALSE(discarded(branch.Condition));
    EXPECT_TRUE(discarded(branch.Then));
    EXPECT_TRUE(discarded(loop.Init));
    EXPECT_FALSE(discarded(loop.Condition));
    EXPECT_TRUE(discarded(loop.Step));
    // The stored expression is the whole assignment "result = r". The assignment consumes r, and
    // nobody uses the value of the assignment itself.
    EXPECT_TRUE(discarded(ret.Expression));
    EXPECT_FALSE(discarded(thrown.Expression));
    // The result name stands for no source text.
    const auto &result = Exp::As<Exp::KSeqItemName>(*static_cast<Exp &>(*ret.Expression).First());
    EXPECT_EQ(result.Name.Begin.Pointer, ResultLexeme.Begin.Pointer);
    EXPECT_EQ(result.Begin.Line, -1);
}

// A block takes its number when it is created, before its contents are read, so an outer block has
// a lower number than those inside it. Here the body is 1, the first empty block 2, the try 3, the
// block within it 4, the handler 5, the finally 6 and the last block 7, leaving 8 as the next.
TEST_F(RoutineParseTest, BlocksAreNumberedInOrderOfCreation) {
    ASSERT_EQ(Body(u"{ { } try { { } } exception { } finally { } { } }"), "{{}; try{{}} exception{} finally{}; {}}");
    const auto &body = *routine->Body;
    const auto &attempt = static_cast<const KScriptObjTry &>(*body.Statements[1]);
    EXPECT_EQ(body.BlockNumber, 1);
    EXPECT_EQ(static_cast<const KScriptObjBlock &>(*body.Statements[0]).BlockNumber, 2);
    // The try node is itself the numbered block for its braces; they add no second one, so
    // Statements[0] is the nested "{ }".
    EXPECT_EQ(attempt.BlockNumber, 3);
    EXPECT_EQ(static_cast<const KScriptObjBlock &>(*attempt.Statements[0]).BlockNumber, 4);
    EXPECT_EQ(attempt.FirstHandler->BlockNumber, 5);
    EXPECT_EQ(attempt.Finally->BlockNumber, 6);
    EXPECT_EQ(static_cast<const KScriptObjBlock &>(*body.Statements[2]).BlockNumber, 7);
    EXPECT_EQ(routine->NextBlockNumber, 8);
    // The handlers and the finally block of a try stand in the enclosing block, as the try does.
    EXPECT_EQ(attempt.Scope, &body);
    EXPECT_EQ(attempt.FirstHandler->Scope, &body);
    EXPECT_EQ(attempt.Finally->Scope, &body);
}

// Follows the locals list through two handlers. Its four entries are a, e, value and n, in that
// order: the named handler owns position 1, and the catch-all owns positions 2 and 3, the first of
// them being a variable the source never declares.
TEST_F(RoutineParseTest, ExceptionPartsDeclareTheirVariable) {
    ASSERT_EQ(Body(u"{ int a; try { } exception (List<K> e) { } exception { int n = 1; F(value); } }"),
              "{try{} exception{} exception{n OpAssign Int 1; F MethodArgsBegin(-1) value ArgsEnd}}");
    ASSERT_EQ(routine->Locals.Count(), 4);
    const auto &attempt = static_cast<const KScriptObjTry &>(*routine->Body->Statements[0]);
    const KScriptObjException &named = *attempt.FirstHandler;
    const KScriptObjException &catchAll = *named.NextHandler;
    EXPECT_EQ(named.CatchAll, 0);
    EXPECT_EQ(catchAll.CatchAll, 1);

    const KScriptLocalVars::KLocalVar &e = routine->Locals.At(1);
    EXPECT_EQ(Text(*e.Name), u"e");
    EXPECT_EQ(e.Owner, &named);
    EXPECT_EQ(e.Ordinal, 1);
    EXPECT_EQ(e.Range.Begin.Column, 37);
    ASSERT_EQ(e.Type->ObjectKind, KindParsedExp);
    EXPECT_EQ(ItemsText(static_cast<const Exp &>(*e.Type)), "List TemplateParamsBegin K TemplateParamsEnd");
    EXPECT_EQ(static_cast<const Exp &>(*e.Type).VisibleLocals, 0);
    EXPECT_EQ(named.FirstLocal, 1);
    EXPECT_EQ(named.LocalCount, 1);

    const KScriptLocalVars::KLocalVar &value = routine->Locals.At(2);
    EXPECT_EQ(Text(*value.Name), u"value");
    EXPECT_EQ(value.Type, object);
    // The implicit variable has list position 2 but ordinal -1, so position and ordinal cannot
    // stand in for each other. Its null range pointer likewise shows that no declaration exists in
    // the text.
    EXPECT_EQ(value.Ordinal, -1);
    EXPECT_EQ(value.Range.Begin.Pointer, nullptr);
    EXPECT_EQ(catchAll.FirstLocal, 2);  // the position in the list, not the ordinal
    EXPECT_EQ(catchAll.LocalCount, 2);

    KScriptLookup lookup;
    static const char16_t valueName[] = u"value";
    // The token is built by hand over a separate copy of the word, with an end one past its fifth
    // character. A match therefore depends on the characters, not on a pointer into the parsed
    // source.
    const KScriptLexeme valueToken{{valueName, 0, 1, 1}, {valueName + 5, 0, 1, 6}};
    ASSERT_TRUE(const_cast<KScriptObjException &>(catchAll).FindLocal(valueToken, nullptr, lookup));
    // Compares addresses: the lookup has to return the entry in the routine's list, not a copy of
    // it.
    EXPECT_EQ(lookup.Found, &value);
}

// The implicit variable is called "value" even when the message language is 0 and the keywords are
// Russian.
TEST_F(RoutineParseTest, CatchAllValueInRussianToo) {
    MessageLanguage = 0;
    const std::string tree = Body(u"{ блок { } исключение { } }");
    // The language is global, so it is put back before the ASSERT, which leaves the function on
    // failure and would otherwise pass the setting on to later tests.
    MessageLanguage = 1;
    ASSERT_EQ(tree, "{try{} exception{}}");
    EXPECT_EQ(Text(*routine->Locals.At(0).Name), u"value");
}

// Gives an empty string for a count of zero or less.
std::u16string Repeat(const std::u16string &part, int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

const std::string NestingError = "MessageNestingTooDeep";

TEST_F(RoutineParseTest, NestedBlocksStopAtTheLimitAtTheirBrace) {
    // The body is the first level: 255 blocks inside it fit.
    const int fit = KCode::MaxNestingDepth - 1;
    // The printed tree has fit + 1 braces on each side, because the body's own pair counts as
    // well.
    EXPECT_EQ(Body(u"{" + Repeat(u"{", fit) + Repeat(u"}", fit) + u"}"),
              std::string(size_t(fit) + 1, '{') + std::string(size_t(fit) + 1, '}'));
    // One block more makes 257 opening braces on one line. The first brace is column 1, so the one
    // that exceeds the limit is column fit + 2 = 257.
    EXPECT_EQ(Body(u"{" + Repeat(u"{", fit + 1) + Repeat(u"}", fit + 1) + u"}"),
              NestingError + " at 1:" + std::to_string(fit + 2));
    // The counter must be back at zero even though the last parse ended in an error deep inside
    // the blocks.
    EXPECT_EQ(code.NestingDepth, 0);
}

// Each way of nesting has to reach the same guard, including if and for, which nest without
// braces. The levels are left unclosed, since parsing should stop long before the end of the text.
TEST_F(RoutineParseTest, DeepNestingEndsWithTheNestingText) {
    for (const std::u16string &level :
         {std::u16string(u"{"), std::u16string(u"if (a) "), std::u16string(u"for (;;) "), std::u16string(u"try { ")}) {
        const std::string outcome = Body(u"{" + Repeat(level, 100000) + u"x;");
        // Only the message and " at " are compared, as the column depends on the length of each
        // level's text.
        EXPECT_EQ(outcome.substr(0, NestingError.size() + 4), NestingError + " at ");
    }
}

// Else-if links and successive handlers are siblings in a chain, so 10000 of them must pass
// although the nesting limit is 256.
TEST_F(RoutineParseTest, LongChainsAreNoNesting) {
    const int links = 10000;
    const std::string tree = Body(u"{ if (a) x;" + Repeat(u" else if (a) x;", links) + u" else y; }");
    // Comparing lengths is enough to notice a lost link: 9 + 10000 * 10 + 7 = 100016 characters.
    ASSERT_EQ(tree.size(), std::string("{if(a) x}").size() + size_t(links) * std::string(" elif(a) x").size() +
                               std::string(" else y").size());
    // The twentieth character is the first letter of the second handler, which shows that the
    // chain went on beyond one link.
    EXPECT_EQ(Body(u"{ try { }" + Repeat(u" exception (K e) { }", links) + u" }").substr(0, 20),
              "{try{} exception{} e");
}
}  // namespace
