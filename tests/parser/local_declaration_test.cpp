// Declarations in expression statements: the locals they add to the routine and the initialiser
// statements they append to the block.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpressionTestSupport.h"
#include "model/LocalVars.h"
#include "model/Routine.h"
#include "model/Statements.h"

namespace {
using Exp = KScriptParsedExp;

// A static function "Run" (so its parameters hold the implicit "result") with a body block.
class LocalDeclarationTest : public ::testing::Test {
protected:
    LocalDeclarationTest() {
        // The routine gets a result type, and its parameters include "result", which the error
        // test below runs into.
        routine.reset(NewRoutine(name, nullptr, KScriptObjRoutine::DeclareStatic, nullptr, new KScriptParsedType()));
        routine->Body = body = new KScriptObjBlock(EmptyLexeme, routine.get(), *routine);
    }
    // This body runs before the members are destroyed, so the routine still exists when its parsed
    // types are released.
    ~LocalDeclarationTest() override { ReleaseRoutineParsedTypes(nullptr, routine.get()); }

    // Reads one statement of `parent` (the body when null); the parse stays alive with the test.
    std::string Statement(const std::u16string &text, KScriptObj *parent = nullptr, int endSet = 2) {
        // Lexemes point into the source text, so every parse is kept until the end of the test;
        // names may still be read after later statements.
        parses.push_back(std::make_unique<ExpressionParse>(text));
        // The result is either the items and the lexeme that ended them, as in "a OpIs b => ;", or
        // the message with its line and column.
        return parses.back()->Run(endSet, -1, parent != nullptr ? parent : body, routine.get());
    }

    // "name:type items" of every local, in order.
    std::string Locals() const {
        std::string text;
        for (int i = 0; i < routine->Locals.Count(); ++i) {
            const KScriptLocalVars::KLocalVar &local = routine->Locals.At(i);
            if (!text.empty()) text += ", ";
            // The cast relies on the local's type still being a parsed one, which a test below
            // checks by its ObjectKind.
            text += Utf8Text(*local.Name) + ":" + ItemsText(*static_cast<const KScriptParsedType *>(local.Type));
        }
        return text;
    }

    // The statements of a block, an argument-list initialiser with "@<target>/<index>" ("local" for a
    // local variable, else the target kind's number).
    static std::string TargetText(int kind) {
        return kind == Exp::KTarget::LocalVariable ? "local" : std::to_string(kind);
    }

    static std::string Statements(const KScriptObjBlock &block) {
        std::string text;
        for (int i = 0; i < block.Statements.Count(); ++i) {
            // The cast is unchecked, so this may only be used on blocks whose statements are all
            // parsed expressions.
            const auto &statement = static_cast<const Exp &>(*block.Statements[i]);
            if (!text.empty()) text += " | ";
            text += ItemsText(statement);
            // An assignment names its variable among its items, but an argument list does not, so
            // its target is printed: "w(2)" after "z" gives "@local/1", the second local.
            if (statement.Target.Kind != Exp::KTarget::None)
                text += " @" + TargetText(statement.Target.Kind) + "/" + std::to_string(statement.Target.Index);
        }
        return text;
    }

    const KScriptLexeme name{{u"Run", 0, 1, 1}, {u"Run" + 3, 0, 1, 4}};
    std::unique_ptr<KScriptObjRoutine> routine;
    KScriptObjBlock *body;
    // Declared last and therefore destroyed first, before the routine.
    std::vector<std::unique_ptr<ExpressionParse>> parses;
};

struct DeclarationCase {
    const char *name;
    std::u16string text;
    std::string outcome, locals, statements;
};

// Each case gets a new fixture, so its locals start at index 0 in an empty block.
class Declarations : public LocalDeclarationTest, public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(Declarations, InABlock) {
    const DeclarationCase &c = GetParam();
    // This has to come first: the two checks below read what the statement added to the routine
    // and the block.
    EXPECT_EQ(Statement(c.text), c.outcome) << c.name;
    EXPECT_EQ(Locals(), c.locals) << c.name;
    EXPECT_EQ(Statements(*body), c.statements) << c.name;
}

// Whether "a * b" declares a pointer or multiplies is decided by what follows: ";" or an
// initialiser makes it a declaration, "+ c" an expression. The form with "=" appends an assignment
// and the form with parentheses an argument list. A variable without an initialiser appends no
// statement.
const DeclarationCase DeclarationCases[] = {
    {"a name after a name", u"a b;", "<declaration> => ;", "b:a", ""},
    {"a type test", u"a is b;", "a OpIs b => ;", "", ""},
    {"a pointer", u"a * b;", "<declaration> => ;", "b:a *1", ""},
    {"a product", u"a * b + c;", "a OpMultiply b OpAdd c => ;", "", ""},
    {"initialisers of both forms", u"x.y z = 1, w(2);", "<declaration> => ;", "z:x OpMember y, w:x OpMember y",
     "z OpAssign Int 1 | MethodArgsBegin(-1) Int 2 ArgsEnd @local/1"},
    {"a conditional initialiser", u"int x = c ? 1 : 2;", "<declaration> => ;", "x:int",
     "x OpAssign c OpConditional Int 1 ConditionalIfElse Int 2 ConditionalIfEnd"},
    {"a generic type for two", u"List<int> xs, ys;", "<declaration> => ;",
     "xs:List TemplateParamsBegin int TemplateParamsEnd, ys:List TemplateParamsBegin int TemplateParamsEnd", ""},
    {"a pointer to a pointer", u"a ** p = q;", "<declaration> => ;", "p:a *2", "p OpAssign q"},
    {"a call is no declaration", u"f(a);", "f MethodArgsBegin(-1) a ArgsEnd => ;", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Parser, Declarations, ::testing::ValuesIn(DeclarationCases));

TEST_F(LocalDeclarationTest, VariablesOwnTheirTypesAndInitialisersKnowTheirPlace) {
    // Takes index 0, so that "z" and "w" below become locals 1 and 2 and an index differs from the
    // place within its own statement.
    ASSERT_EQ(Statement(u"a b;"), "<declaration> => ;");
    ASSERT_EQ(Statement(u"x.y z = 1, w(2);"), "<declaration> => ;");
    EXPECT_EQ(body->FirstLocal, 0);
    EXPECT_EQ(body->LocalCount, 3);
    const KScriptObj *first = routine->Locals.At(1).Type;
    const KScriptObj *second = routine->Locals.At(2).Type;
    // Both variables come from one written type, yet each needs its own object, since each
    // releases the one it holds.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->ObjectKind, KindParsedType);
    EXPECT_EQ(second->ObjectKind, KindParsedType);
    EXPECT_EQ(routine->Locals.At(2).Ordinal, 2);
    EXPECT_EQ(routine->Locals.At(2).Owner, body);

    ASSERT_EQ(body->Statements.Count(), 2);
    const auto &assignment = static_cast<const Exp &>(*body->Statements[0]);
    const auto &arguments = static_cast<const Exp &>(*body->Statements[1]);
    // An initialiser sees the locals declared up to and including its own variable: "b" and "z"
    // here, but not "w", which comes later in the same statement.
    EXPECT_EQ(assignment.VisibleLocals, 2);
    EXPECT_EQ(arguments.VisibleLocals, 3);
    EXPECT_TRUE(assignment.ValueDiscarded && arguments.ValueDiscarded);
    // The target's index refers to this list.
    EXPECT_EQ(arguments.Target.Holder, &routine->Locals);
    EXPECT_EQ(arguments.ObjectKind, KindParsedExp);
}

TEST_F(LocalDeclarationTest, Errors) {
    // All four statements go to the same routine, so each declares a different name and no error
    // is caused by an earlier one.
    EXPECT_EQ(Statement(u"a b c;"), "MessageExpected('(', '=', ',' or ';') at 1:5");
    EXPECT_EQ(Statement(u"a x, x;"), "MessageDuplicateVariable(x) at 1:6");
    // The name collides with the implicit parameter, which is reported differently from a repeated
    // local.
    EXPECT_EQ(Statement(u"a result;"), "MessageDuplicateParameter(result) at 1:3");
    // The initialiser that fails stays with its holder, the variable owns its type: nothing leaks.
    EXPECT_EQ(Statement(u"a y = c +;"), "MessageOperandExpected at 1:10");
}

TEST_F(LocalDeclarationTest, EnclosingBlocksAndOtherStatements) {
    auto *inner = new KScriptObjBlock(EmptyLexeme, body, *routine);
    body->AddChild(inner);
    ASSERT_EQ(Statement(u"a x;"), "<declaration> => ;");
    EXPECT_EQ(Statement(u"a y;", inner), "<declaration> => ;");
    // Names of enclosing blocks count as taken, so the "x" of the body cannot be declared again
    // inside. The extra blank moves the error to column 4.
    EXPECT_EQ(Statement(u"a  x;", inner), "MessageDuplicateVariable(x) at 1:4");

    auto *tryBlock = new KScriptObjTry(EmptyLexeme, body, *routine);
    body->AddChild(tryBlock);
    // A try statement accepts declarations like a plain block and receives the initialiser itself.
    EXPECT_EQ(Statement(u"a t = 1;", tryBlock), "<declaration> => ;");
    EXPECT_EQ(Statements(*tryBlock), "t OpAssign Int 1");

    // A loop is no place for locals. The error points at the name, not at the type.
    KScriptObjFor loop(EmptyLexeme);
    EXPECT_EQ(Statement(u"int i = 0;", &loop), "MessageCannotDeclareHere at 1:5");
    // The same text is accepted in the body, so it is the parent that decides.
    EXPECT_EQ(Statement(u"int i = 0;", nullptr, 2).substr(0, 4), "<dec");
    // Run is called directly because Statement would replace the null parent with the body.
    ExpressionParse header(u"int j = 0;");
    EXPECT_EQ(header.Run(2, -1, nullptr, routine.get()), "MessageCannotDeclareHere at 1:5");
}

}  // namespace
