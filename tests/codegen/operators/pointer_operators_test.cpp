// The operators on pointers: arithmetic scaled by the element size, the address of a variable or
// field, the dereference of a pointer with the fold of a following field offset, and the refusals.
#include "OwnCodeOperatorFixture.h"
#include "base/ScriptEngine.h"

namespace {

class PointerOperatorsTest : public OwnCodeOperatorTest {};

const char *const Types = "struct S { public int a; public int b; public int y; }\n"
                          "class Box { public int n; }\n";

TEST_F(PointerOperatorsTest, ArithmeticScalesByTheElementSize) {
    struct Case {
        const char *body;
        const char *code;
        const char *type;
    };
    // The pointer's push, the int's, the scaled operation, the routed release of the int.
    const Case cases[] = {
        {"S* p; p + 3;",
         "06 00 00 00 00 00 00 00 39 00 00 00 04 00 00 00 3D 00 00 00 03 00 00 00 10 00 00 00 0C 00 00 00 "
         "55 00 00 00 00 00 00 00 04 00 00 00",
         "S*"},
        {"S* p; p - 3;",
         "06 00 00 00 00 00 00 00 39 00 00 00 04 00 00 00 3D 00 00 00 03 00 00 00 11 00 00 00 0C 00 00 00 "
         "55 00 00 00 00 00 00 00 04 00 00 00",
         "S*"},
        {"S* q; S* p; q - p;",
         "06 00 00 00 00 00 00 00 39 00 00 00 04 00 00 00 06 00 00 00 04 00 00 00 39 00 00 00 04 00 00 00 "
         "12 00 00 00 0C 00 00 00 55 00 00 00 00 00 00 00 04 00 00 00",
         "целочисленное"},
        {"Box* p; p + 1;",
         "06 00 00 00 00 00 00 00 39 00 00 00 04 00 00 00 3D 00 00 00 01 00 00 00 10 00 00 00 04 00 00 00 "
         "55 00 00 00 00 00 00 00 04 00 00 00",
         "Box*"},
        {"byte* b; b - 1;",
         "06 00 00 00 00 00 00 00 39 00 00 00 04 00 00 00 3D 00 00 00 01 00 00 00 11 00 00 00 02 00 00 00 "
         "55 00 00 00 00 00 00 00 04 00 00 00",
         "байт*"},
    };
    for (const Case &c : cases) {
        ExpectValue(Types, c.body, c.code, c.type);
        SCOPED_TRACE(c.body);
        // The int is released routed, behind a mark: an exception there lands on its release.
        ASSERT_GE(walk.Routes.size(), 2u);
        EXPECT_TRUE(walk.Routes[walk.Routes.size() - 2].IsMark());
        EXPECT_EQ(walk.Routes.back().StackDelta, -4);
    }
}

TEST_F(PointerOperatorsTest, OtherPointerOperandsGoToTheOperatorMembers) {
    EXPECT_EQ(CodeIn(Types, "S* p; 3 + p;"), "(3, 25): Оператор '+' неприменим к типам 'целочисленное' и 'S*'");
    EXPECT_EQ(CodeIn(Types, "S* p; Box* q; p - q;"), "(3, 33): Оператор '-' неприменим к типам 'S*' и 'Box*'");
    EXPECT_EQ(CodeIn(Types, "S* p; S* q; p + q;"), "(3, 31): Оператор '+' неприменим к типам 'S*' и 'S*'");
}

TEST_F(PointerOperatorsTest, AddressOfAVariableOrAField) {
    // A local: DP holds its address, which is pushed; the pointer class is the one of int.
    KScriptClass *intPointer = nullptr;
    EXPECT_EQ(CodeOf("class K { F() { int x; &x; } }", false,
                     [&](KScriptEngine &engine) {
                         intPointer = KScriptClass::GetPointerType(engine.ClassInt, &engine);
                         ASSERT_EQ(walk.Operands.size(), 1u);
                         EXPECT_EQ(walk.Operands[0].StaticType, intPointer);
                     }),
              "06 00 00 00 00 00 00 00 1B");
    EXPECT_NE(intPointer, nullptr);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
    EXPECT_EQ(walk.Operands[0].CodePosition, 9);
    EXPECT_EQ(walk.Operands[0].SourceRange.Begin.Column, 24);  // from the "&"
    ASSERT_EQ(walk.Routes.size(), 1u);
    EXPECT_EQ(walk.Routes[0].StackDelta, 4);

    // A field of an object the stack holds: a slot beneath the object receives the field's address
    // while DP is at the field; the object is released after it.
    EXPECT_EQ(CodeIn(Types, "object o; &((Box)o).n;"),
              "3B 00 00 00 04 00 00 00 06 00 00 00 00 00 00 00 18 07 00 00 00 FC FF FF FF 6C 00 00 00 00 00 00 00 "
              "00 00 00 00 0E 00 00 00 00 00 00 00 08 00 00 00 2B 52 00 00 00 00 00 00 00 21 00 00 00 00 00 00 00");
    EXPECT_EQ(resultType, "целочисленное*");
    EXPECT_EQ(walk.Routes[0].Position, 0);
    EXPECT_EQ(walk.Routes[0].StackDelta, 4);

    // A pointer variable's own address; a field of an object a variable holds.
    EXPECT_EQ(CodeIn(Types, "int* p; &p;"), "06 00 00 00 00 00 00 00 1B");
    EXPECT_EQ(resultType, "целочисленное**");
    EXPECT_EQ(CodeIn(Types, "Box o; &o.n;"), "06 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 08 00 00 00 1B");
}

TEST_F(PointerOperatorsTest, DereferenceMakesAVariableAddressedThroughDP) {
    // A pointer variable: one dereference in the offset form, into which a field's offset folds.
    EXPECT_EQ(CodeIn(Types, "S* p; *p;"), "06 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_EQ(walk.Operands.size(), 1u);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 9);
    EXPECT_EQ(walk.Operands[0].IsValue, 1);
    EXPECT_EQ(walk.Operands[0].SourceRange.Begin.Column, 23);  // from the "*"
    EXPECT_EQ(resultType, "S");
    ASSERT_EQ(walk.Routes.size(), 1u);
    EXPECT_EQ(walk.Routes[0].RouteOffset, 1);
    EXPECT_EQ(CodeIn(Types, "S* p; (*p).y;"), "06 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 08 00 00 00");
    EXPECT_EQ(resultType, "целочисленное");

    // A pointer value: pushed, DP set from it, removed; a field then moves DP on by its offset.
    const std::string sum = "06 00 00 00 00 00 00 00 39 00 00 00 04 00 00 00 3D 00 00 00 01 00 00 00 "
                            "10 00 00 00 0C 00 00 00 55 00 00 00 00 00 00 00 04 00 00 00 ";
    const std::string pushed = "0D 00 00 00 00 00 00 00 50 00 00 00 00 00 00 00";
    EXPECT_EQ(CodeIn(Types, "S* p; *(p + 1);"), sum + pushed);
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandVariable);
    EXPECT_EQ(walk.Operands[0].LastDataPointerOp, 13);
    const KRtStackWindItem &remove = walk.Routes.back();
    EXPECT_EQ(remove.StackDelta, -4);
    EXPECT_EQ(remove.RouteOffset, 1);
    EXPECT_TRUE(walk.Routes[walk.Routes.size() - 2].IsMark());
    EXPECT_EQ(CodeIn(Types, "S* p; (*(p + 1)).y;"), sum + pushed + " 0A 00 00 00 08 00 00 00");

    // A pointer to a reference: the pointee variable holds a reference.
    EXPECT_EQ(CodeIn(Types, "Box* p; *p;"), "06 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(walk.Operands[0].IsValue, 0);
}

TEST_F(PointerOperatorsTest, Refusals) {
    ExpectRefusals({
        {Source(Types, "int* p; !p;"), "(3, 25): Оператор '!' неприменим к типу 'целочисленное*'"},
        {Source(Types, "int* p; -p;"), "(3, 25): Оператор '-' неприменим к типу 'целочисленное*'"},
        {Source(Types, "int** p; metatype p;"), "(3, 26): Оператор 'metatype' неприменим к типу 'целочисленное**'"},
        {Source(Types, "int a; int b; &(a + b);"), "(3, 31): Оператор '&' применим только для переменных"},
        {Source(Types, "&5;"), "(3, 17): Оператор '&' применим только для переменных"},
        {Source(Types, "int* p; &(p + 1);"), "(3, 25): Оператор '&' применим только для переменных"},
        // A field in constructor form holds its object, not a reference: refused at the field's name,
        // reached through an object, as a field of this and through this.
        {"class Box { }\nclass H { public Box c(); }\nclass K { F() { H h; &h.c; } }",
         "(3, 25): Оператор '&' применим только для переменных"},
        {"class Box { }\nclass K { Box c(); F() { &c; } }", "(2, 27): Оператор '&' применим только для переменных"},
        {"class Box { }\nclass K { Box c(); F() { &this.c; } }",
         "(2, 32): Оператор '&' применим только для переменных"},
        {Source(Types, "int* p; (double)p;"), "(3, 26): Нельзя выполнить приведение типа 'целочисленное*' к типу 'вещественное'"},
        {Source(Types, "int* p; (object)p;"), "(3, 26): Нельзя выполнить приведение типа 'целочисленное*' к типу 'объект'"},
    });
}

}  // namespace
