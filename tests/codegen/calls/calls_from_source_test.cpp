// Calls written in source, compiled by the expression walk after pass 1: the arguments' modifiers,
// member selection's messages and access from a base class to a derived one.
#include "expressions/ExpressionTestSupport.h"


namespace {

class CallsFromSourceTest : public ExpressionTest {
protected:
    // The walk of the last statement of K.F in `source` as a statement: its code, or the messages.
    std::string CodeOf(const std::string &source, const char16_t *owner = u"K", const char16_t *method = u"F") {
        return WalkText(source, owner, method, true);
    }
};

// What selection and the argument compile refuse, at the call or the argument, with the
// declaration named in an info where there is one.
TEST_F(CallsFromSourceTest, RefusedCalls) {
    struct Case {
        const char *source;
        const char *messages;
    };
    const Case cases[] = {
        {"class K { static G(ref int x) { } static F() { G(ref 5); } }",
         "(1, 54): Модификатор 'ref' применим только для переменных или полей"},
        {"class K { static G(double d) { } static G(string s) { } static F() { G(5); } }",
         "(1, 71): Неоднозначность, для вызова одинаково подходят методы 'K.G(вещественное)' и 'K.G(строка)'"},
        {"class Box { }\nclass K { static H(ref Box b) { } static F() { H(null); } }",
         "(2, 49): Не найден метод 'H' с совместимыми параметрами в классе 'K'"},
        {"class A { private M() { } }\nclass K { static F(A a) { a.M(); } }",
         "(2, 29): Закрытый метод класса недоступен 'A.M()'\n(1, 19): Метод класса объявлен закрытым 'A.M()'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(CodeOf(c.source), c.messages);
    }
}

// A variable passed with ref: its address pushed, the call, and the address dropped by the routed
// E_SL_Remove that takes the call's exception.
TEST_F(CallsFromSourceTest, AReferenceArgumentPassesTheVariablesAddress) {
    EXPECT_EQ(CodeOf("class K { static G(ref int x) { } static F() { int x; G(ref x); } }"),
              "06 00 00 00 00 00 00 00 1B 56 00 00 00 00 00 00 00 50 00 00 00 00 00 00 00");
    ASSERT_FALSE(walk.Routes.empty());
    EXPECT_EQ(walk.Routes.back().Position, 17);
    EXPECT_TRUE(walk.Routes.back().HasRoute());
    EXPECT_EQ(walk.Routes.back().StackDelta, -4);
}

// A base class calls a public method of a class derived from it: the method is accessible, the
// result slot comes first, the object's counted reference is pushed and released around the call,
// and the dropped result is released at the end.
TEST_F(CallsFromSourceTest, ABaseClassCallsAPublicMethodOfADerivedOne) {
    const std::string shape = "class Shape { public Area(Circle c) { c.R(); } }\n";
    EXPECT_EQ(CodeOf(shape + "class Circle : Shape { public int R() { return (2); } }", u"Shape", u"Area"),
              "3B 00 00 00 04 00 00 00 06 00 00 00 F4 FF FF FF 16 00 00 00 00 00 00 00 56 00 00 00 00 00 00 00 "
              "52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00 55 00 00 00 00 00 00 00 04 00 00 00");
    EXPECT_EQ(CodeOf(shape + "class Circle : Shape { private int R() { return (2); } }", u"Shape", u"Area"),
              "(1, 41): Закрытый метод класса недоступен 'целочисленное Circle.R()'\n"
              "(2, 36): Метод класса объявлен закрытым 'целочисленное Circle.R()'");
}

}  // namespace
