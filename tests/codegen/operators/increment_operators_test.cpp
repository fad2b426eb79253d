// "++" and "--" in place through DP: the order of the change and the value's push, the lone
// statement that pushes nothing, pointers stepping by their element size, and fields of an object
// the stack holds, changed before the object goes.
#include "OwnCodeOperatorFixture.h"

namespace {

class IncrementOperatorsTest : public OwnCodeOperatorTest {};

const char *const Types = "struct S { public int a; public int b; public int y; }\n"
                          "class Box { public int n; public double d; public S* at; }\n";
// x, the first local, addressed through DP.
const std::string Local = "06 00 00 00 00 00 00 00";
const std::string PushInt = "39 00 00 00 04 00 00 00";

TEST_F(IncrementOperatorsTest, PrefixChangesBeforeThePushPostfixAfterIt) {
    struct Case {
        const char *body;
        std::string code;
        const char *type;
    };
    const Case cases[] = {
        {"int x; ++x;", Local + " 79 " + PushInt, "целочисленное"},
        {"int x; x++;", Local + " " + PushInt + " 79", "целочисленное"},
        {"int x; --x;", Local + " 7B " + PushInt, "целочисленное"},
        {"double d; d--;", Local + " 39 00 00 00 08 00 00 00 7C", "вещественное"},
        {"double d; ++d;", Local + " 7A 39 00 00 00 08 00 00 00", "вещественное"},
        {"int* p; ++p;", Local + " 7D 00 00 00 04 00 00 00 " + PushInt, "целочисленное*"},
        {"S* p; p--;", Local + " " + PushInt + " 7E 00 00 00 0C 00 00 00", "S*"},
        {"byte* b; --b;", Local + " 7E 00 00 00 02 00 00 00 " + PushInt, "байт*"},
        // The pointee of a dereferenced pointer is a variable too.
        {"int* p; ++(*p);", Local + " 09 00 00 00 00 00 00 00 00 00 00 00 79 " + PushInt, "целочисленное"},
    };
    for (const Case &c : cases) ExpectValue(Types, c.body, c.code, c.type);
    // Inside a larger expression the value is pushed as usual: -x++ negates the old value.
    EXPECT_NE(CodeIn(Types, "int x; -x++;").find(Local + " " + PushInt + " 79"), std::string::npos);
}

TEST_F(IncrementOperatorsTest, ALoneStatementPushesNothing) {
    struct Case {
        const char *body;
        std::string code;
    };
    const Case cases[] = {
        {"int x; x++;", Local + " 79"},
        {"int x; ++x;", Local + " 79"},
        {"double d; d--;", Local + " 7C"},
        {"int* p; p++;", Local + " 7D 00 00 00 04 00 00 00"},
        {"byte* b; --b;", Local + " 7E 00 00 00 02 00 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(CodeIn(Types, c.body, true), c.code);
        EXPECT_TRUE(walk.Operands.empty());
        EXPECT_TRUE(walk.Routes.empty());
    }
}

// A field of an object that only the stack holds is changed while DP is at it, before the object's
// release; the prefix form copies the new value out, the postfix form the old one.
TEST_F(IncrementOperatorsTest, AFieldChangesBeforeItsObjectGoes) {
    // o's reference pushed and checked as a Box, DP at n (offset 8) ... the Box released.
    const std::string slot = "3B 00 00 00 04 00 00 00 ";
    const std::string object = Local + " 18 07 00 00 00 FC FF FF FF 6C 00 00 00 00 00 00 00 00 00 00 00 "
                                       "0E 00 00 00 00 00 00 00 08 00 00 00 ";
    const std::string copy = "36 00 00 00 04 00 00 00 ";
    const std::string release = "52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00";
    EXPECT_EQ(CodeIn(Types, "object o; ++((Box)o).n;"), slot + object + "79 " + copy + release);
    const std::string postfix = slot + object + copy + "79 " + release;
    EXPECT_EQ(CodeIn(Types, "object o; ((Box)o).n++;"), postfix);
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].CodePosition, int32_t(postfix.size() + 1) / 3);
    EXPECT_EQ(CodeIn(Types, "object o; ((Box)o).n--;", true), object + "7B " + release);
    EXPECT_TRUE(walk.Operands.empty());
    EXPECT_EQ(CodeIn(Types, "object o; ++((Box)o).at;", true),
              Local + " 18 07 00 00 00 FC FF FF FF 6C 00 00 00 00 00 00 00 00 00 00 00 0E 00 00 00 00 00 00 00 "
                      "14 00 00 00 7D 00 00 00 0C 00 00 00 " + release);
}

TEST_F(IncrementOperatorsTest, Refusals) {
    ExpectRefusals({
        {"class K { F() { int a; int b; ++(a + b); } }", "(1, 31): Операндом оператора '++' может быть только переменная"},
        {"class K { int P { read { } } F() { P--; } }", "(1, 37): Операндом оператора '--' может быть только переменная"},
        {"class K { F() { int* p; ++(p + 1); } }", "(1, 25): Операндом оператора '++' может быть только переменная"},
        {"class K { F() { int x; (-x)++; } }", "(1, 28): Операндом оператора '++' может быть только переменная"},
        // The operator's selection comes first: a class without it is reported as such.
        {"class K { F() { string s; s++; } }", "(1, 28): Оператор '++' неприменим к типу 'строка'"},
        {"class K { F() { bool b; --b; } }", "(1, 25): Оператор '--' неприменим к типу 'логическое'"},
    });
}

}  // namespace
