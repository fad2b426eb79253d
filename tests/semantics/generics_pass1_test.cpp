// Generic instances, access to nested classes, member types and duplicate signatures through pass 1
// over declared sources: the messages with their places, and the instances pass 1 leaves.
#include <string>
#include <vector>

#include "Pass1TestSupport.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "support/UText.h"

namespace {

// The class of Root named `name`, or null.
KScriptClass *RootClass(KScriptEngine &engine, const char16_t *name) {
    // The first member with the name decides: if it is no class, the cast gives null and later
    // members are not looked at. Null entries in the list are stepped over.
    for (KScriptNamed *member : engine.RootNamespace->Members)
        if (member != nullptr && Text(member->Name) == name) return dynamic_cast<KScriptClass *>(member);
    return nullptr;
}

// A missing object becomes the text "null", so a comparison that goes wrong prints a readable
// difference instead of dereferencing a null pointer.
std::u16string TextOf(const KScriptObj *object) { return object != nullptr ? Text(object->GetText()) : u"null"; }

// "G<int>#5" per instance of the generic, in the order they were made.
std::vector<std::u16string> Instances(const KScriptClass *generic) {
    std::vector<std::u16string> texts;
    // The serial after "#" makes the order of creation visible across classes, not just within
    // this list. Tests that don't care about numbers cut the text at "#".
    for (const KScriptClass *instance : generic->Instances)
        texts.push_back(TextOf(instance) + u"#" + Text(UString(instance->Serial)));
    return texts;
}

// The text of the class's first field's type, from the last declared down: the own field `index`.
std::u16string FieldType(const KScriptClass *type, int index) { return TextOf(type->Fields[index].Declaration->Type); }

// Row 0 belongs to the first parent. It is read without a check, so the class must already have at
// least one row, which holds for the classes with a declared parent that the tests pass in.
std::u16string ParentOf(const KScriptClass *type) { return TextOf(type->Rttis[0].Parent); }

class GenericsPass1Test : public Pass1Test {};

// A generic named `depth` times around int, as a field type of K.
std::string Nesting(int depth) {
    // Each round wraps the text so far: depth 2 goes from int to G<int> to G<G<int>>, and depth 0
    // leaves plain int.
    std::string type = "int";
    for (int i = 0; i < depth; ++i) type = "G<" + type + ">";
    return "class G<T> { }\nclass K { " + type + " x; }";
}

TEST_F(GenericsPass1Test, Messages) {
    // Expected is the whole output of a compile: one "(line, column): text" per message, joined by
    // line breaks, or "pass 1 done" when there is none. Places count from 1: in "class K {
    // int<double> x; }" the type starts at column 11 and its "<" is at column 14.
    const struct {
        // The source is held by value because Nesting returns a temporary string, and a plain
        // pointer into it would dangle once the table is built.
        std::string Source;
        std::u16string Expected;
    } cases[] = {
        {"class K { int<double> x; }",
         u"(1, 14): Параметры не могут применяться к объекту необобщенного класса 'целочисленное'"},
        {"enum Color { Red }\nclass K { Color<int> x; }", u"(2, 16): Параметры могут применяться только к обобщенным классам"},
        {"class G<T> { }\nclass K { G x; }", u"(2, 11): Отсутствуют параметры объекта обобщенного класса 'G<T>'"},
        {"class G<T, U> { }\nclass K { G<int> x; }",
         u"(2, 12): Неверное количество параметров объекта обобщенного класса 'G<T, U>'"},
        {"class G<T> { }\nclass K { G<int, int> x; }",
         u"(2, 12): Неверное количество параметров объекта обобщенного класса 'G<T>'"},
        {"class G<T> { }\nclass K { G<Missing> x; }", u"(2, 13): Unknown type 'Missing'"},
        {Nesting(33), u"(2, 12): The parameters of generic class 'G<T>' are nested too deeply"},
        {Nesting(32), u"pass 1 done"},
        // Nested classes: private unless declared otherwise.
        {"class Outer { class A { } class B : A { } }", u"pass 1 done"},
        {"class Outer { class Inner { } }\nclass C : Outer.Inner { }",
         u"(2, 17): Закрытый класс 'Outer.Inner' недоступен\n(1, 21): Класс 'Outer.Inner' объявлен закрытым"},
        {"class Outer { class Inner { } }\nclass D : Outer { Outer.Inner x; }",
         u"(2, 25): Закрытый класс 'Outer.Inner' недоступен\n(1, 21): Класс 'Outer.Inner' объявлен закрытым"},
        {"class Outer { protected class Inner { } }\nclass D : Outer { Outer.Inner x; }", u"pass 1 done"},
        {"class K { G<D> g; }\nclass G<T> { T.N x; }\nclass Base { public class N { } }\nclass D : Base { }",
         u"pass 1 done"},
        {"enum Color { Red }\nclass K { Color* p; Color c; }", u"pass 1 done"},
        {"class Outer { class Box<T> { } Box<int> b; }", u"pass 1 done"},
        // Duplicate signatures.
        {"class K\n{\n    f(int a) { }\n    f(int b) { }\n}",
         u"(3, 5): 'K.f(целочисленное)' already exists\n(4, 5): 'K.f(целочисленное)'"},
        {"class K { f(int a) { } f(ref int b) { } }", u"pass 1 done"},
        {"class K { public static int explicit operator (K a) { }\npublic static int explicit operator (K b) { } }",
         // A cast stands for no source text: its messages have no place.
         u"(0, 0): 'K.operator целочисленное(K)' already exists\n(0, 0): 'K.operator целочисленное(K)'"},
        {"class K { public static int explicit operator (K a) { }\npublic static double explicit operator (K b) { } }",
         u"pass 1 done"},
        {"class Top { public int operator[int i] { read { return (i); } } }\nclass L : Top { }\nclass R : Top { }\n"
         "class Both : L, R { }",
         u"pass 1 done"},
        {"class K { int operator[int i] { write { } }\nint operator[int row, int col] { read { return (row); } } }",
         u"pass 1 done"},
        {"class K { int operator[int i] { read { return (i); } }\nint operator[int j] { write { } } }",
         u"(2, 23): 'K.write(целочисленное, целочисленное)' already exists\n"
         u"(1, 33): 'целочисленное K.read(целочисленное)'"},
        // A write accessor has one entry more than a read accessor: whichever comes first, or is
        // inherited, the duplicate is reported the same way.
        {"class K { int operator[int i] { write { } }\nint operator[int j] { read { return (j); } } }",
         u"(2, 23): 'целочисленное K.read(целочисленное)' already exists\n"
         u"(1, 33): 'K.write(целочисленное, целочисленное)'"},
        {"class Top { public int operator[int i] { write { } } }\n"
         "class K : Top { public int operator[int j] { read { return (j); } } }",
         u"(2, 46): 'целочисленное K.read(целочисленное)' already exists\n"
         u"(1, 42): 'Top.write(целочисленное, целочисленное)'"},
        {"class Top { public int operator[int i] { read { return (i); } } }\n"
         "class K : Top { public int operator[int j] { read { return (j); } } }",
         u"(2, 46): 'целочисленное K.read(целочисленное)' already exists\n"
         u"(1, 42): 'целочисленное Top.read(целочисленное)'"},
        // Generic arguments of parent names.
        {"class Map<K, V> { }\nclass List<T> { }\nclass Registry : Map<string, List<int>> { }", u"pass 1 done"},
        {"class U { Tree<int> t; }\nclass Map<K, V> { }\nclass Tree<T> : Map<int, Tree<T>> { }", u"pass 1 done"},
        {"class U { PtrList<int> p; }\nclass List<T> { }\nclass PtrList<T> : List<T*> { }", u"pass 1 done"},
        {"class List<T> { }\nnamespace Service { class EventHandler { } }\nclass U { G<int> a; G<double> b; }\n"
         "class G<T> { event Changed(); T value; }",
         u"pass 1 done"},
    };
    // The sources declare the same names again and again, K and G above all, and each row expects
    // its own messages alone. Compile must therefore start afresh every time, with nothing left
    // over from the row before.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Source);
        EXPECT_EQ(Compile(test.Source), test.Expected);
    }
}

// The fields of a class are resolved from the last declared to the first, so the last use in U is
// the first use.
TEST_F(GenericsPass1Test, OneInstancePerArgumentList) {
    // The callback fills these locals by reference while the model can be inspected, and the
    // checks after Compile need only the copies. If the callback is not run, the empty list and
    // the -1 make the test fail.
    std::vector<std::u16string> made;
    bool shared = false;
    std::u16string instanceField, genericField;
    int userSerial = -1;
    // This has to be set before Compile is called, since Compile is what leads to the callback.
    inspect = [&](KScriptEngine &engine) {
        KScriptClass *user = RootClass(engine, u"U");
        KScriptClass *generic = RootClass(engine, u"G");
        // Serials are compared relative to that of U, so the test doesn't depend on how many
        // classes the engine numbered earlier.
        userSerial = user->Serial;
        made = Instances(generic);
        // This compares the type objects themselves, not their texts: fields a and b must point to
        // one and the same instance, where two equal instances would read alike.
        shared = user->Fields[0].Declaration->Type == user->Fields[1].Declaration->Type;
        // Index 1 is G<int>, because field c is resolved first and so G<double> takes index 0. Its
        // field must have int in place of T.
        instanceField = FieldType(generic->Instances[1], 0);
        genericField = TextOf(generic->Fields[0].Declaration->Type);
    };
    EXPECT_EQ(Compile("class U { G<int> a; G<int> b; G<double> c; }\nclass G<T> { T value; }"), u"pass 1 done");
    // Field c makes G<double>, b then makes G<int>, and a finds that instance again. Three uses
    // thus leave two instances, numbered directly after U.
    EXPECT_EQ(made, (std::vector<std::u16string>{u"G<вещественное>#" + Text(UString(userSerial + 1)),
                                                 u"G<целочисленное>#" + Text(UString(userSerial + 2))}));
    EXPECT_TRUE(shared);
    EXPECT_EQ(instanceField, u"целочисленное");
    EXPECT_EQ(genericField, u"T");  // still the parsed type
}

TEST_F(GenericsPass1Test, ArgumentsOfEveryKind) {
    std::vector<std::u16string> made, lists;
    std::u16string parent;
    inspect = [&](KScriptEngine &engine) {
        made = Instances(RootClass(engine, u"G"));
        lists = Instances(RootClass(engine, u"List"));
        // B<int> is the one instance of B, made for the first field of U. Its parent must be the G
        // instance with int filled in, not the G<T> written in the declaration.
        parent = ParentOf(RootClass(engine, u"B")->Instances[0]);
    };
    EXPECT_EQ(Compile("class U { B<int> b; G<A*> p; G<Changed> v; G<Color> e; List<List<int>> l; }\n"
                      "enum Color { Red }\nclass A { }\nevent Changed();\n"
                      "class G<T> { T value; }\nclass List<T> { }\nnamespace Service { class EventHandler { } }\n"
                      "class B<T> : G<T> { }"),
              u"pass 1 done");
    // Instances of G, B and List are made in between one another, so their serials would only blur
    // what is checked here: the arguments and their order.
    for (std::u16string &text : made) text = text.substr(0, text.find(u'#'));
    for (std::u16string &text : lists) text = text.substr(0, text.find(u'#'));
    // The fields of U are resolved from e back to b, which gives Color, Changed and A* in that
    // order. G<int> comes last: no field names it, and it is made as the parent of B<int>.
    EXPECT_EQ(made, (std::vector<std::u16string>{u"G<Color>", u"G<Changed>", u"G<A*>", u"G<целочисленное>"}));
    // An argument is resolved before the instance that takes it, so List<int> precedes
    // List<List<int>>. The third instance is written nowhere in the source, which has to declare
    // both List and Service.EventHandler for it to exist.
    EXPECT_EQ(lists, (std::vector<std::u16string>{u"List<целочисленное>", u"List<List<целочисленное>>",
                                                  u"List<Service.EventHandler>"}));
    EXPECT_EQ(parent, u"G<целочисленное>");
}

TEST_F(GenericsPass1Test, ParentNamesReadTheirArgumentsWhereTheClassIsDeclared) {
    std::u16string registry, tree, pointers;
    // Registry is not generic, so its own parent row is read. Tree and PtrList are generic, and
    // their parents are read from the instances that the two fields of U cause to be made.
    inspect = [&](KScriptEngine &engine) {
        registry = ParentOf(RootClass(engine, u"Registry"));
        tree = ParentOf(RootClass(engine, u"Tree")->Instances[0]);
        pointers = ParentOf(RootClass(engine, u"PtrList")->Instances[0]);
    };
    // Tree<T> names itself among the arguments of its own parent. Making Tree<int> therefore needs
    // Map<int, Tree<int>>, which refers back to the instance being made, and pass 1 must still
    // come to an end.
    EXPECT_EQ(Compile("class U { Tree<int> t; PtrList<int> p; }\nclass Map<K, V> { }\nclass List<T> { }\n"
                      "class Registry : Map<string, List<int>> { }\nclass Tree<T> : Map<int, Tree<T>> { }\n"
                      "class PtrList<T> : List<T*> { }"),
              u"pass 1 done");
    EXPECT_EQ(registry, u"Map<строка, List<целочисленное>>");
    EXPECT_EQ(tree, u"Map<целочисленное, Tree<целочисленное>>");
    // The star belongs to the argument: T* with T as int gives the pointer class int*, and List is
    // then instantiated over that.
    EXPECT_EQ(pointers, u"List<целочисленное*>");
}

}  // namespace
