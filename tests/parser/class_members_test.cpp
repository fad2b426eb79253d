// Class bodies: access words and modifiers, nested types, routines of every form, fields.
#include <gtest/gtest.h>

#include <string>

#include "DeclarationTestSupport.h"
#include "ExpressionTestSupport.h"
#include "model/Routine.h"

namespace {
using Class = KScriptClass;
using Routine = KScriptObjRoutine;
using Exp = KScriptParsedExp;

// Each case gives a text and its first error with line and column, both counted from 1. In the
// first case "class A { " fills columns 1 to 10, "static " runs to 17, and the misplaced 'public'
// is reported at 18. Most errors point at the offending word, but some point at the declared name:
// the static field with "=" is reported at 'Total', column 22. A destructor's name must follow "~"
// directly: with a blank the error stands at column 12, right after the sign, while a wrong name
// is reported at the "~" itself, column 11.
TEST(ClassMembersTest, ErrorsOfTheMemberForms) {
    // Rest of the message after the field name; its first character is the quote that closes
    // 'Total'.
    const std::string staticNotSupported = "' при его объявлении пока не поддерживается";
    const DeclarationCase cases[] = {
        {"access after modifier", u"class A { static public int x; }", "Invalid use of keyword 'public' @1:18"},
        {"second modifier", u"class A { public static virtual int x; }", "Invalid use of keyword 'virtual' @1:25"},
        {"brace after access", u"class A { public } }", "'}' is unexpected @1:19"},
        {"namespace in a class", u"class A { namespace N {} }", "Invalid use of keyword 'namespace' @1:11"},
        {"explicit before the type", u"class A { public static explicit int operator (A p) {} }",
         "Invalid use of keyword 'explicit' @1:25"},
        {"reserved word as a name", u"class A { int function; }", "Name is expected, cannot use keyword @1:15"},
        {"destructor in a struct", u"struct A { ~A() {} }", "У структуры не может быть деструктора @1:12"},
        {"destructor with access", u"class A { public ~A() {} }", "У деструктора не может быть модификаторов @1:18"},
        {"destructor with a blank", u"class A { ~ A() {} }", "Name is expected @1:12"},
        {"destructor of another name", u"class A { ~B() {} }",
         "Имя деструктора должно совпадать с именем класса (~A) @1:11"},
        {"second destructor", u"class A { ~A() {} ~A() {} }", "Деструктор '~A' уже определён @1:19"},
        {"destructor with parameters", u"class A { ~A(int a) {} }", "У деструктора не может быть параметров @1:14"},
        {"dotted procedure name", u"class A { A.Move(int dx) {} }",
         "Имя процедуры или конструктора должно быть простым @1:13"},
        {"static constructor", u"class A { static A() {} }",
         "Конструктор класса не может быть объявлен с модификатором 'static' @1:18"},
        {"struct default constructor", u"struct P { P() {} }",
         "Структуры не могут содержать конструкторы по умолчанию (без параметров) @1:12"},
        {"procedure operator", u"class A { Add(operator) {} }",
         "Перегруженный оператор должен возвращать значение @1:15"},
        {"explicit without operator", u"class A { int explicit (A a) {} }", "'operator' is expected @1:24"},
        {"operator not public static", u"class A { static int operator + (A a, A b) {} }",
         "Перегруженный оператор должен быть объявлен с модификаторами 'public' и 'static' @1:22"},
        {"operator without sign", u"class A { public static int operator ; }",
         "Ожидается знак перегружаемого оператора или '(' @1:38"},
        {"sign not overloadable", u"class A { public static int operator = (A a) {} }",
         "Нельзя перегрузить оператор '=' @1:38"},
        {"nothing after a member name", u"class A { int x }", "'( = , ; {' is expected @1:17"},
        {"function named like its class", u"class A { int A() {} }",
         "Конструктор не должен иметь явного объявления возвращаемого значения @1:15"},
        {"virtual field", u"class A { virtual int x; }", "Недопустимый модификатор 'virtual' для поля класса @1:23"},
        {"field twice", u"class A { int x; int x; }", "Cannot declare field 'x', field is already declared  @1:22"},
        {"static field with =", u"class A { static int Total = 0; }",
         "Инициализация статического поля 'Total" + staticNotSupported + " @1:22"},
        {"static field with (", u"class A { static P p(1); }",
         "Статическое поле 'p' не может быть объединено с содержащим его классом 'A', удалите объединение @1:20"},
        {"static struct field with (", u"struct A { static P p(1); }",
         "Статическое поле 'p' не может быть объединено с содержащей его структурой 'A', удалите объединение @1:21"},
        {"struct field with =", u"struct A { int x = 0; }", "Нельзя инициализировать поля структуры 'A' @1:16"},
        {"comma without a separator", u"class A { int a, b c; }", "'( = , ;' is expected @1:20"},
        {"field with constructor arguments", u"class A { P p(1 2); }",
         "The numeric constant is invalid in this context @1:17"},
    };
    ExpectOutcomes(cases);
}

// A modifier such as 'static' is accepted before a nested type and has no effect, whereas the same
// word before a class at namespace level is an error. Without an access word a nested type is
// private.
TEST(ClassMembersTest, NestedTypesTakeTheAccessWordAndIgnoreTheModifier) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"class Outer { private static class Inner {} struct S {} public enum E { P } "
                          u"protected event Changed(); }"),
              "ok");
    Class &outer = *model.Class("Outer");
    // Structs are filed in the same list as classes, in source order, and differ by the value type
    // flag; enums and events have lists of their own.
    ASSERT_EQ(outer.Classes.Count(), 2);
    EXPECT_EQ(outer.Classes[0].Access, Class::AccessPrivate);
    EXPECT_EQ(outer.Classes[0].DeclaringClass, &outer);
    // The exact comparison proves that 'static' left no extra flag behind.
    EXPECT_EQ(outer.Classes[0].Flags, Class::EnvelopAccessible);
    EXPECT_EQ(outer.Classes[1].Access, Class::AccessPrivate);
    EXPECT_TRUE(outer.Classes[1].Class->Flags & Class::FlagValueType);
    // The nested class is found by its dotted path, and its full text carries the outer name too.
    EXPECT_EQ(Utf8Text(model.Class("Outer.Inner")->GetText()), "Outer.Inner");
    ASSERT_EQ(outer.Enums.Count(), 1);
    EXPECT_EQ(outer.Enums[0].Access, Class::AccessPublic);
    EXPECT_EQ(outer.Enums[0].HolderClass, &outer);
    ASSERT_EQ(outer.Events.Count(), 1);
    EXPECT_EQ(outer.Events[0].Access, Class::AccessProtected);
    EXPECT_EQ(Utf8Text(outer.Events[0].Event->Name), "Changed");
    // A nested class belongs to no namespace.
    EXPECT_EQ(model.Find("Inner"), nullptr);
}

// The form of a declaration decides where it is filed: the destructor has its own slot, instance
// routines and constructors go to Routines, and operators and casts, being static, go to
// StaticRoutines. Point is used as a parameter type before its declaration, which is allowed
// because types are kept as parsed names at this stage.
TEST(ClassMembersTest, RoutinesAreFiledByTheirForm) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"class Shape {\n"
                          u" ~Shape() {}\n"
                          u" Shape(int a) {}\n"
                          u" public Move(int dx) {}\n"
                          u" int Count() { }\n"
                          u" int Count(ref int a) { }\n"
                          u" int Count(Point p) { }\n"
                          u" int Now() library \"lib\" method \"now\";\n"
                          u" public static int operator + (Shape a, Shape b) { }\n"
                          u" public static int explicit operator (Shape p) { }\n"
                          u" public static int operator (Shape p) { }\n"
                          u"}\n"
                          u"struct Point { Point(int x) {} }"),
              "ok");
    Class &shape = *model.Class("Shape");
    ASSERT_NE(shape.GetDestructor(), nullptr);
    // In source order these are the constructor, Move, the three Count overloads and Now. The
    // overloads differ only in their parameters and must all be kept.
    ASSERT_EQ(shape.Routines.Count(), 6);
    EXPECT_EQ(Utf8Text(shape.Routines[0].Routine->Name), "Shape");
    EXPECT_EQ(shape.Routines[1].Routine->ObjectKind, KindProcedure);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(shape.Routines[i].Routine->ObjectKind, KindFunction) << i;
    EXPECT_EQ(shape.Routines[5].Routine->NativeMarker, Routine::NativeLibrary);
    ASSERT_EQ(shape.StaticRoutines.Count(), 3);
    // Index 0 is the "+" operator, so the casts start at 1. The mask drops unrelated flags and
    // compares just the bits that tell an explicit cast from an implicit one.
    EXPECT_EQ(shape.StaticRoutines[1].Routine->Flags & 0x18, Routine::FlagExplicitCast);
    EXPECT_EQ(shape.StaticRoutines[2].Routine->Flags & 0x18, Routine::FlagImplicitCast);
    // A struct may have a constructor as long as it takes parameters; one without them is an
    // error, as the cases above show.
    EXPECT_EQ(model.Class("Point")->Routines.Count(), 1);
}

// A field's initialiser has two forms. Parentheses give an argument list whose target is the
// field's index, while "=" gives an assignment expression that names the field as its first item
// and needs no target. Type and access are written once but apply to each name after a comma.
TEST(ClassMembersTest, FieldsWithInitialisers) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"class A {\n"
                          u" Point p(1, 2);\n"
                          u" Point q();\n"
                          u" public int a = 1, b = 2;\n"
                          u" int c, d(3);\n"
                          u" static int s, t;\n"
                          u"}"),
              "ok");
    const Class &type = *model.Class("A");
    // These are p, q, a, b, c and d, at indices 0 to 5; the static s and t are filed separately
    // and take no index here.
    ASSERT_EQ(type.Fields.Count(), 6);
    // Call this only for a field that has an initialiser: it dereferences the pointer unchecked,
    // and c, at index 4, has none.
    const auto initialiser = [&](int i) -> const Exp & {
        return static_cast<const Exp &>(*type.Fields[i].Declaration->Initializer->Get());
    };
    const Class::KField &p = type.Fields[0];
    EXPECT_EQ(Utf8Text(*p.Declaration->Name), "p");
    EXPECT_EQ(At(p.Declaration->Position), "2:8");
    EXPECT_EQ(p.Flags, Class::FieldAccessible | Class::FieldByValue);
    EXPECT_EQ(p.Access, Class::AccessPrivate);
    EXPECT_EQ(TypeText(p.Declaration->Type), "Point");
    EXPECT_EQ(initialiser(0).InitialiserForm, Exp::InitialiserArguments);
    EXPECT_EQ(initialiser(0).Target.Kind, Exp::KTarget::Field);
    EXPECT_EQ(initialiser(0).Target.Index, 0);
    EXPECT_TRUE(initialiser(0).ValueDiscarded);
    EXPECT_EQ(ItemsText(initialiser(0)), "MethodArgsBegin(-1) Int 1 ArgsDelimiter(-1) Int 2 ArgsEnd");
    // Empty parentheses still make an initialiser, with no items between the begin and end marks,
    // unlike a field with nothing after its name.
    EXPECT_EQ(ItemsText(initialiser(1)), "MethodArgsBegin(-1) ArgsEnd");
    EXPECT_EQ(initialiser(1).Target.Index, 1);

    const Class::KField &a = type.Fields[2];
    const Class::KField &b = type.Fields[3];
    EXPECT_EQ(a.Access, Class::AccessPublic);
    EXPECT_EQ(b.Access, Class::AccessPublic);
    EXPECT_EQ(a.Flags, Class::FieldAccessible);
    EXPECT_EQ(initialiser(2).InitialiserForm, Exp::InitialiserAssignment);
    EXPECT_EQ(initialiser(2).Target.Kind, Exp::KTarget::None);
    EXPECT_EQ(ItemsText(initialiser(2)), "a OpAssign Int 1");
    EXPECT_EQ(ItemsText(initialiser(3)), "b OpAssign Int 2");
    // Each field owns a separate type object although "int" is written once for both; the texts
    // are equal, the pointers are not.
    EXPECT_NE(a.Declaration->Type, b.Declaration->Type);
    EXPECT_EQ(TypeText(b.Declaration->Type), "int");

    EXPECT_EQ(type.Fields[4].Declaration->Initializer, nullptr);
    // The by-value flag follows from the parentheses, not from the type: d is an int and gets it
    // just as the Point fields do.
    EXPECT_EQ(type.Fields[5].Flags, Class::FieldAccessible | Class::FieldByValue);
    EXPECT_EQ(ItemsText(initialiser(5)), "MethodArgsBegin(-1) Int 3 ArgsEnd");
    ASSERT_EQ(type.StaticFields.Count(), 2);
    EXPECT_EQ(TypeText(type.StaticFields[1].Declaration->Type), "int");
}

// The parse state's type holder survives from one Parse to the next on the same model, so its
// state afterwards shows whether the last member took it over.
TEST(ClassMembersTest, AMemberTypeIsTakenOnlyWhenKept) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"class A { Move(int dx) {} }"), "ok");
    ASSERT_NE(model.parse.ParsedType, nullptr);  // a procedure leaves the holder in place, empty
    EXPECT_TRUE(model.parse.ParsedType->IsEmpty());
    ASSERT_EQ(model.Parse(u"class B { int x; }"), "ok");
    EXPECT_EQ(model.parse.ParsedType, nullptr);  // the field took it
}
}  // namespace
