// Operators in expressions: precedence and grouping, the operands each operator takes, the code of
// operator members (result slot, operands, call, releases), the lazy "&&" and "||", and the
// refusals.
#include <string>

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/statements/StatementExpressions.h"
#include "expressions/ExpressionTestSupport.h"
#include "model/Statements.h"
#include "support/UText.h"

namespace {

using Operand = KBuildParsingWork::KEmulatorItem;

// Pieces of expected code, as hex words.
std::string Op(KVMOp op) { return Word(int32_t(op)).substr(0, 2); }
std::string Slot(int32_t size) { return Op(KVMOp::PushNulls) + "000000" + Word(size); }
std::string Int(int32_t value) { return Op(KVMOp::PushInt) + "000000" + Word(value); }
// A field of this at `offset`, its DP set and `size` bytes pushed.
std::string Field(int32_t offset, int32_t size = 4) {
    return "05000000F4FFFFFF" + Word(offset) + "39000000" + Word(size);
}
std::string Release(int32_t size = 4) { return Op(KVMOp::Remove) + "000000" + Word(size); }
std::string RoutedRelease(int32_t size = 4) { return Op(KVMOp::E_Remove) + "00000000000000" + Word(size); }

class OperatorApplicationTest : public ExpressionTest {
protected:
    // The code of the last statement of K.F in `source` without blanks, or the compile's messages;
    // an internal error follows the code after " | ".
    std::string CodeOf(const std::string &source) { return CompactCodeOf(source); }
};

TEST_F(OperatorApplicationTest, OperatorsApplyByLevelAndAssociativity) {
    const std::string add = Op(KVMOp::SLPInt_Add_SLInt_SLPP), mul = Op(KVMOp::SLPInt_Multiply_SLInt_SLPP);
    const std::string neg = Op(KVMOp::SLInt_Negative_SLP), a = Field(8), b = Field(12);
    const std::string dropped = Release() + RoutedRelease();  // the right operand, then the left one
    struct Case {
        const char *expression;
        std::string code;
    };
    const Case cases[] = {
        // "*" binds tighter: it is stacked over "+" and applied first at the end.
        {"a + b * 2", Slot(4) + a + Slot(4) + b + Int(2) + mul + dropped + add + dropped},
        // ")" applies the "+" and drops the "(": the product's slot goes beneath the sum's.
        {"(a + b) * 2", Slot(4) + Slot(4) + a + b + add + dropped + Int(2) + mul + dropped},
        // Equal levels group to the left: (a + b) + 2.
        {"a + b + 2", Slot(4) + Slot(4) + a + b + add + dropped + Int(2) + add + dropped},
        // The unary minus is applied when "*" arrives; its operand goes with a routed release.
        {"-a * b", Slot(4) + Slot(4) + a + neg + RoutedRelease() + b + mul + dropped},
        // Nested groups.
        {"((a))", a.substr(0, 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(CodeOf(std::string("class K { int a; int b; F() { ") + c.expression + "; } }"), c.code);
        ASSERT_EQ(walk.Operands.size(), 1u);
    }
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
}

// The result record spans both operands, lies where the result slot begins and ends after the
// left operand's release.
TEST_F(OperatorApplicationTest, TheResultRecordCoversTheWholeOperation) {
    const std::string code = CodeOf("class K { int a; int b; F() {\n  a   +   b; } }");
    ASSERT_EQ(walk.Operands.size(), 1u);
    const Operand &result = walk.Operands[0];
    EXPECT_EQ(result.Kind, Operand::OperandValue);
    EXPECT_EQ(result.StartPosition, 0);
    EXPECT_EQ(result.CodePosition, int32_t(code.size() / 2));
    EXPECT_EQ(result.SourceRange.Begin.Column, 3);
    EXPECT_EQ(result.SourceRange.End.Column, 12);
    EXPECT_EQ(result.IsValue, 1);
    // The slot, the two pushes, the releases: a mark before each release, the last one routed.
    ASSERT_EQ(walk.Routes.size(), 7u);
    EXPECT_EQ(walk.Routes[0].StackDelta, 4);
    EXPECT_TRUE(walk.Routes[3].IsMark());
    EXPECT_EQ(walk.Routes[4].StackDelta, -4);
    EXPECT_FALSE(walk.Routes[4].HasRoute());
    EXPECT_TRUE(walk.Routes[6].HasRoute());
}

TEST_F(OperatorApplicationTest, CallsOfOperatorMembersByTheirKind) {
    // A program operator returning a 12-byte struct: the struct's room beneath, then a Call.
    EXPECT_EQ(CodeOf("struct S { int x; int y; int z; public static S operator +(S l, S r) { return (l); } }\n"
                     "class K { S s; F() { s + s; } }"),
              Slot(12) + Field(8, 12) + Field(8, 12) + Op(KVMOp::Call) + "000000" + Word(0) + Release(12) +
                  RoutedRelease(12));
    const std::string libraryCall = CodeOf(
        "struct S { int x; public static S operator +(S l, S r) library \"tl\" method \"Add\"; }\n"
        "class K { S s; F() { s + s; } }");
    EXPECT_EQ(libraryCall.substr(0, 98), Slot(4) + Field(8) + Field(8) + Op(KVMOp::CallLibrary));
    EXPECT_EQ(libraryCall.substr(libraryCall.size() - 40), Release() + RoutedRelease());
    // Unary "+" of an int is the int's push alone; the unary minus of a double reserves 8 bytes.
    EXPECT_EQ(CodeOf("class K { int a; F() { +a; } }"), Field(8));
    EXPECT_EQ(CodeOf("class K { double a; F() { -a; } }"),
              Slot(8) + Field(8, 8) + Op(KVMOp::SLDouble_Negative_SLP) + RoutedRelease(8));
}

// A call argument is compiled in a work of its own, operators included; its code is spliced in.
TEST_F(OperatorApplicationTest, OperatorsInCallArguments) {
    const std::string sum = Slot(4) + Int(1) + Int(2) + Op(KVMOp::SLPInt_Add_SLInt_SLPP) + Release() + RoutedRelease();
    const std::string code = CodeOf("class K { static G(int x) { } F() { G(1 + 2); } }");
    EXPECT_EQ(code.substr(0, sum.size()), sum);
    EXPECT_EQ(code.substr(sum.size(), 2), Op(KVMOp::Call));
}

// Each member's call goes into the post-link list the link step reads: routine calls in list 4,
// library calls in list 3.
TEST_F(OperatorApplicationTest, MemberCallsAreListedForTheLinkStep) {
    struct Case {
        const char *declaration;
        int list;
    };
    const Case cases[] = {
        {"public static S operator +(S l, S r) { return (l); }", KBytecode::PostLinkRoutine},
        {"public static S operator +(S l, S r) library \"tl\" method \"Add\";", KBytecode::PostLinkLibrary},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        std::vector<int32_t> listed[KBytecode::PostLinkListCount];
        const auto body = [&](KScriptEngine &engine) {
            KScriptClass *type = FindClass(engine, u"K");
            KScriptObjRoutine *routine = FindRoutine(type, u"F");
            KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
            auto *expression = static_cast<KScriptParsedExp *>(Statement(routine, 0));
            CompileExpressionItems(&engine, work, expression, expression->First(), routine->Body, routine, type,
                                   FindThisParameter(routine), false, -1);
            for (int list = 0; list < KBytecode::PostLinkListCount; ++list)
                for (int32_t position : work->Code->PostLinks[list]) listed[list].push_back(position);
            engine.Codegen->WorksPool.ReleaseAll();
        };
        ASSERT_EQ(Run(std::string("struct S { int x; ") + c.declaration + " }\nclass K { S s; F() { s + s; } }", body),
                  u"pass 1 done");
        for (int list = 0; list < KBytecode::PostLinkListCount; ++list)
            EXPECT_EQ(listed[list], list == c.list ? std::vector<int32_t>{48} : std::vector<int32_t>{}) << list;
    }
}

TEST_F(OperatorApplicationTest, ComparisonsWithNullPushNothingForTheNull) {
    const std::string self = "05000000F4FFFFFF" + Word(8) + Op(KVMOp::DPDrf_SafePushRef);
    const std::string objectRelease = Op(KVMOp::E_SL_SafeRefRemove_1) + "00000000000000" + "21000000" + "00000000";
    EXPECT_EQ(CodeOf("class K { K o; F() { o == null; } }"),
              Slot(4) + self + Op(KVMOp::SL_CompareENull_SLP) + objectRelease);
    // A null on the left is pushed: the skip is the right operand's only.
    const std::string left = CodeOf("class K { string o; F() { null == o; } }");
    EXPECT_EQ(left.substr(0, 32), Slot(4) + Int(0));
    EXPECT_EQ(left.substr(left.size() - 24), RoutedRelease());
}

// The built-in "&&" and "||" jump over the right operand when the left one decides: the jump lands
// on the left operand's release.
TEST_F(OperatorApplicationTest, TheBuiltInLogicalOperatorsAreLazy) {
    const std::string release = Release() + RoutedRelease();
    // The lazy instruction (4), b (20), the operator (1), b's release (8).
    const std::string jump = "00" + Word(33).substr(0, 4);
    EXPECT_EQ(CodeOf("class K { bool a; bool b; F() { a && b; } }"),
              Slot(4) + Field(8) + Op(KVMOp::LazyLogicalAnd) + jump + Field(12) +
                  Op(KVMOp::SLPBool_LogicalAnd_SLBool_SLPP) + release);
    EXPECT_EQ(CodeOf("class K { bool a; bool b; F() { a || b; } }"),
              Slot(4) + Field(8) + Op(KVMOp::LazyLogicalOr) + jump + Field(12) +
                  Op(KVMOp::SLPBool_LogicalOr_SLBool_SLPP) + release);
    // "&&" binds tighter and is applied first; the outer jump spans the whole inner operation (73
    // bytes) between its instruction and the operator.
    const std::string mixed = CodeOf("class K { bool a; bool b; F() { a || b && a; } }");
    EXPECT_EQ(mixed.substr(0, 80), Slot(4) + Field(8) + Op(KVMOp::LazyLogicalOr) + "00" + Word(86).substr(0, 4) + Slot(4));
}

// A program's "&&" takes both operands whole: its lazy instruction becomes a jump to the next one.
TEST_F(OperatorApplicationTest, AProgramLogicalOperatorEvaluatesBothOperands) {
    EXPECT_EQ(CodeOf("struct S { int x; int y; public static S operator &&(S l, S r) { return (r); } }\n"
                     "class K { S s; S t; F() { s && t; } }"),
              Slot(8) + Field(8, 8) + Op(KVMOp::ShortJump) + "00" + Word(4).substr(0, 4) + Field(16, 8) +
                  Op(KVMOp::Call) + "000000" + Word(0) + Release(8) + RoutedRelease(8));
}

// A program's "==" with an object parameter gets the null as its argument.
TEST_F(OperatorApplicationTest, ANullIsSkippedOnlyForAMemberTakingTheNullClass) {
    const std::string code =
        CodeOf("struct S { int x; public static bool operator ==(S s, object o) { return (true); } }\n"
               "class K { S s; F() { s == null; } }");
    EXPECT_EQ(code, Slot(4) + Field(8) + Int(0) + Op(KVMOp::Call) + "000000" + Word(0) + Release() + RoutedRelease());
}

TEST_F(OperatorApplicationTest, TheLeftOperandIsFoundBeneathAMembersObject) {
    // A static property has no object record: the left operand is the record right beneath it.
    const std::string read = Op(KVMOp::Call) + "000000" + Word(0) + Op(KVMOp::E_ExceptionJump) + "00000000000000";
    EXPECT_EQ(CodeOf("class Cls { private static int n; public static int Total { read { return (n + 40); } } }\n"
                     "class K { F() { 2 + Cls.Total; } }"),
              Slot(4) + Int(2) + Slot(4) + read + Op(KVMOp::SLPInt_Add_SLInt_SLPP) + Release() + RoutedRelease());
    // An instance property keeps its object beneath it: the left operand is a, two records down.
    const std::string sum = CodeOf("class O { public int P { read { return (1); } } }\n"
                                   "class K { O o; int a; F() { a + o.P; } }");
    EXPECT_EQ(sum.substr(0, 56), Slot(4) + Field(12));
    EXPECT_EQ(sum.substr(sum.size() - 42), Op(KVMOp::SLPInt_Add_SLInt_SLPP) + Release() + RoutedRelease());
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
}

// A bare instance method in a static routine has no object beneath it: the assignment of it to an
// event ends with the compile error at the method's name, never an internal one.
TEST_F(OperatorApplicationTest, ABareMethodNameInAStaticRoutineHasNoObject) {
    const std::string events = "namespace Service { class EventHandler { } }\nclass List<T> { }\nevent E();\n";
    const struct {
        const char *Statement;
        const char *Message;
    } cases[] = {
        {"e = M;", "(4, 46): Для обращения к члену класса методу 'K.M()' необходим объект"},
        {"a = e = M;", "(4, 50): Для обращения к члену класса методу 'K.M()' необходим объект"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Statement);
        EXPECT_EQ(CodeOf(events + "class K { M() { } static F() { E a; E e; " + c.Statement + " } }"), c.Message);
        EXPECT_TRUE(walk.InternalError.empty());
    }
}

TEST_F(OperatorApplicationTest, MethodNamesAndProceduresAreNoOperands) {
    struct Case {
        const char *source;
        const char *message;
    };
    const Case cases[] = {
        {"class K { M() { } F() { M + 1; } }",
         "(1, 25): Недопустимое использование имени метода 'K.M()' в качестве операнда для оператора '+'"},
        {"class K { M() { } F() { 1 + M; } }",
         "(1, 29): Недопустимое использование имени метода 'K.M()' в качестве операнда для оператора '+'"},
        {"class K { P() { } F() { P() + 1; } }",
         "(1, 25): Процедура не возвращает значения, её нельзя использовать как операнд для оператора '+'"},
        {"class K { P() { } F() { 1 * P(); } }",
         "(1, 29): Процедура не возвращает значения, её нельзя использовать как операнд для оператора '*'"},
        {"class K { M() { } F() { -M; } }",
         "(1, 26): Недопустимое использование имени метода 'K.M()' в качестве операнда для оператора '-'"},
        // A cast shows as its target class in brackets.
        {"class K { M() { } F() { (int)M; } }",
         "(1, 30): Недопустимое использование имени метода 'K.M()' в качестве операнда для оператора "
         "'(целочисленное)'"},
        {"class K { P() { } F() { (double)P(); } }",
         "(1, 33): Процедура не возвращает значения, её нельзя использовать как операнд для оператора "
         "'(вещественное)'"},
    };
    for (const Case &c : cases) EXPECT_EQ(CodeOf(c.source), c.message) << c.source;
}

// "(x)" followed by an operand is read as a cast; when x is no type the brackets only group it, and
// a prefix "+", "-", "*" or "&" after them is the binary operator: the code is that of the same text
// without the brackets, also where such a group ends a larger one. Any other operand straight after
// a group has no operator joining them.
TEST_F(OperatorApplicationTest, ABracketedNameThatIsNoTypeIsAGroup) {
    const struct {
        const char *grouped;
        const char *plain;
    } twins[] = {
        {"int x; int y = (x) - 1;", "int x; int y = x - 1;"},
        {"int x; int y = 2 * (x) + 1;", "int x; int y = 2 * x + 1;"},
        {"int x; int y = (x) * 2;", "int x; int y = x * 2;"},
        {"int x; int y = (x) - -1 * (x);", "int x; int y = x - -1 * x;"},
        {"int x; int y = ((x)) - 1;", "int x; int y = x - 1;"},
        {"K k; int y = (k.n) - 1;", "K k; int y = k.n - 1;"},
        {"S s; S t = (s) & s;", "S s; S t = s & s;"},
        {"int x; int y = (1 + (x)) - 1;", "int x; int y = (1 + x) - 1;"},
        {"int x; int y = (5 - ((x))) * 2;", "int x; int y = (5 - x) * 2;"},
        {"int x; int y = (x + (x)) * 2;", "int x; int y = (x + x) * 2;"},
        {"int x; int y = (int)(1 + (x)) * 5 - 1;", "int x; int y = (int)(1 + x) * 5 - 1;"},
        {"S s; S t = (s & (s)) & s;", "S s; S t = (s & s) & s;"},
    };
    const std::string declarations = "struct S { public static S operator &(S a, S b) { return (a); } }\n";
    for (const auto &twin : twins) {
        const std::string plain = CodeOf(declarations + "class K { public int n; F() { " + twin.plain + " } }");
        EXPECT_EQ(CodeOf(declarations + "class K { public int n; F() { " + twin.grouped + " } }"), plain)
            << twin.grouped;
    }
    EXPECT_EQ(CodeOf("class K { M() { } F() { (M)(1); } }"), "(1, 28): Error in expression");
    EXPECT_EQ(CodeOf("class K { int a; F() { (a) 2; } }"), "(1, 28): Error in expression");
    EXPECT_EQ(CodeOf("class K { int a; F() { (a) !true; } }"), "(1, 28): Error in expression");
    // An operator after the group is fine.
    const std::string code = CodeOf("class K { int a; int b; F() { (a + b) - 1 > 0; } }");
    EXPECT_EQ(code.substr(code.size() - 42), Op(KVMOp::SLPInt_CompareG_SLInt_SLPP) + Release() + RoutedRelease());
    ASSERT_EQ(walk.Operands.size(), 1u);
}

}  // namespace
