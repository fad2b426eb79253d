// The explicit cast: casts that change no bit, the cast to object as a value, up-casts, checked
// down-casts with their RTTI reference for the link step, enum and pointer reinterpretations, and
// the cast routines.
#include "OwnCodeOperatorFixture.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"

namespace {

class CastOperatorTest : public OwnCodeOperatorTest {};

const char *const Types = "class Box { public int n; }\n"
                          "class Other { public int m; }\n"
                          "class Derived : Other, Box { public int k; }\n"
                          "enum Color { Red, Green }\n";
const std::string Local = "06 00 00 00 00 00 00 00";
const std::string PushRef = "18";
const std::string PushInt = "39 00 00 00 04 00 00 00";

TEST_F(CastOperatorTest, CastsThatChangeOnlyTheType) {
    struct Case {
        const char *body;
        std::string code;
        int32_t kind;
        const char *type;
    };
    const Case cases[] = {
        {"int i; (int)i;", Local, Operand::OperandVariable, "целочисленное"},
        {"(object)\"abc\";", "3F 00 00 00 28 00 00 00", Operand::OperandConstant, "объект"},
        // Pointers and ints: the operand stays what it was, a variable too.
        {"int* p; (int)p;", Local, Operand::OperandVariable, "целочисленное"},
        {"int* p; (Box**)p;", Local, Operand::OperandVariable, "Box**"},
        {"int i; (int*)i;", Local, Operand::OperandVariable, "целочисленное*"},
        // Enums and ints: the value is pushed, no conversion.
        {"Color e; (int)e;", Local + " " + PushInt, Operand::OperandValue, "целочисленное"},
        {"int i; (Color)i;", Local + " " + PushInt, Operand::OperandValue, "Color"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(CodeIn(Types, c.body), c.code);
        EXPECT_EQ(resultType, c.type);
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].Kind, c.kind);
    }
    // The enum cast's result starts at the cast's type name.
    CodeIn(Types, "Color e; (int)e;");
    EXPECT_EQ(walk.Operands[0].SourceRange.Begin.Column, 27);
}

// A reference cast to object is a value: nothing of another class can be stored through it into
// the variable or field it came from. Its code is the push any consumer would make.
TEST_F(CastOperatorTest, ACastToObjectIsAValue) {
    struct Case {
        const char *source;
        std::string code;
    };
    const Case cases[] = {
        {"class K { F() { Box b; (object)b; } }", Local + " " + PushRef},
        {"class K { F() { string s; (object)s; } }", Local + " " + PushRef},
        {"class K { Box f; F() { (object)f; } }", "05 00 00 00 F4 FF FF FF 08 00 00 00 " + PushRef},
        {"class K { F() { (object)this; } }", "04 00 00 00 F4 FF FF FF 19"},
        // A property is read first: its result slot, this, the accessor's call ...
        {"class K { Box P { read { } } F() { (object)P; } }", "3B 00 00 00 04 00 00 00 04 00 00 00 F4 FF FF FF 1B 56"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const std::string code = CodeOf(std::string(Types) + c.source);
        EXPECT_EQ(code.substr(0, c.code.size()), c.code);
        EXPECT_EQ(resultType, "объект");
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
        EXPECT_EQ(walk.Operands[0].IsValue, 0);
    }
}

TEST_F(CastOperatorTest, UpCastsMoveToTheBasePart) {
    // Box's part follows Other's in a Derived.
    EXPECT_EQ(CodeIn(Types, "Derived d; (Box)d;"), Local + " " + PushRef + " 4B 00 00 00 0C 00 00 00");
    EXPECT_EQ(resultType, "Box");
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
}

TEST_F(CastOperatorTest, DownCastsAreCheckedAgainstTheTargetsRtti) {
    int32_t derivedRow = -1;
    const std::string code = CodeOf(std::string(Types) + "class K { F() { Box b; (Derived)b; } }", false,
                                    [&](KScriptEngine &engine) {
                                        KScriptClass *derived = FindClass(engine, u"Derived");
                                        derivedRow = engine.Codegen->LinkTargets.Rttis.IndexOf(&derived->Rttis[0]);
                                    });
    ASSERT_GE(derivedRow, 0);
    char row[16];
    std::snprintf(row, sizeof row, "%02X", derivedRow);
    // The reference pushed, DP at its slot, the check that moves it to Derived's part in place.
    EXPECT_EQ(code, Local + " " + PushRef + " 07 00 00 00 FC FF FF FF 6C 00 00 00 " + row + " 00 00 00 00 00 00 00");
    EXPECT_EQ(walk.ClassLinks, std::vector<int32_t>{17});
    ASSERT_EQ(walk.Routes.size(), 2u);
    EXPECT_EQ(walk.Routes[1].Position, 17);
    EXPECT_EQ(walk.Routes[1].RouteOffset, 8);
    EXPECT_EQ(walk.Routes[1].StackDelta, 0);
    EXPECT_EQ(resultType, "Derived");
    EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
    EXPECT_EQ(walk.Operands[0].CodePosition, 29);
    EXPECT_EQ(CodeIn(Types, "object o; (Box)o;").find("6C 00 00 00"), 17u * 3);
}

TEST_F(CastOperatorTest, CastRoutines) {
    // int to double: an 8-byte result slot beneath the int, the conversion, the int's release.
    EXPECT_EQ(CodeIn(Types, "int i; (double)i;"),
              "3B 00 00 00 08 00 00 00 " + Local + " " + PushInt + " 6D 55 00 00 00 00 00 00 00 04 00 00 00");
    EXPECT_EQ(resultType, "вещественное");
    ASSERT_EQ(walk.Routes.size(), 4u);
    EXPECT_EQ(walk.Routes[0].StackDelta, 8);
    // A program's cast operator is called.
    const std::string code =
        CodeOf("class A { }\nclass B { public static B explicit operator(A a) { return (null); } }\n"
               "class K { F() { A a; (B)a; } }");
    EXPECT_EQ(code.substr(0, 8), "3B 00 00");
    EXPECT_NE(code.find(" 56 00 00 00"), std::string::npos) << code;
    EXPECT_EQ(resultType, "B");
}

TEST_F(CastOperatorTest, Refusals) {
    ExpectRefusals({
        {Source(Types, "(object)5;"), "(5, 18): Нельзя выполнить приведение типа 'целочисленное' к типу 'объект'"},
        {Source(Types, "Box b; (string)b;"), "(5, 25): Нельзя выполнить приведение типа 'Box' к типу 'строка'"},
        {Source(Types, "Box b; (Other)b;"), "(5, 25): Нельзя выполнить приведение типа 'Box' к типу 'Other'"},
        {Source(Types, "Color e; (double)e;"), "(5, 27): Нельзя выполнить приведение типа 'Color' к типу 'вещественное'"},
        // No object is a value: a reference is not cast down to a value class.
        {Source(Types, "object o; (double)o;"), "(5, 28): Нельзя выполнить приведение типа 'объект' к типу 'вещественное'"},
        {Source(Types, "object o; (int)o;"), "(5, 28): Нельзя выполнить приведение типа 'объект' к типу 'целочисленное'"},
    });
}

}  // namespace
