// The namespace level of the declaration parser: namespaces, class headers, partial parts, parents.
#include <gtest/gtest.h>

#include <string>

#include "DeclarationTestSupport.h"
#include "model/ScriptLookup.h"

namespace {
using Class = KScriptClass;

// Each text stops at its first error. A "{" missing after a name is reported at the token found
// instead, so "class Shape;" fails at the ";" in column 12, while a clash of names is reported at
// the later name. A class cut off by the end of the text is an error placed one past the last
// character: 13 characters give column 14.
TEST(NamespaceLevelTest, ErrorsEndTheCompileWhereTheyAreFound) {
    const DeclarationCase cases[] = {
        {"brace at the top", u"}", "'}' is unexpected @1:1"},
        {"word that is not reserved", u"class A {} x", "Keyword is expected @1:12"},
        {"keyword out of place", u"static class X {}", "Invalid placement of the keyword @1:1"},
        {"partial without class or struct", u"partial enum E {}", "Keywords 'class' or 'struct' is expected @1:9"},
        {"class without body", u"class Shape;", "': {' is expected @1:12"},
        {"generic parameter twice", u"class G<T, T> {}", "Параметр 'T' обобщенного класса уже существует @1:12"},
        {"generic parameter with parent", u"class G<T : Base> {}", "', >' is expected @1:11"},
        {"generic partial", u"partial class G<T> {}", "Составной класс не может быть обобщённым @1:15"},
        {"namespace without brace", u"namespace A;", "'{' is expected @1:12"},
        {"parent list not closed", u"class S : A B {}", "', {' is expected @1:13"},
        {"reserved word as a name", u"namespace class {}", "Name is expected, cannot use keyword @1:11"},
        {"namespace over a class", u"class A {} namespace A {}",
         "Cannot declare namespace 'A', class is already declared  @1:22"},
        {"struct over an enum", u"enum E { P } struct E {}",
         "Cannot declare class 'E', enum is already declared  @1:21"},
        {"member list without end", u"class A { int", "Unexpected source end, expected name @1:14"},
    };
    ExpectOutcomes(cases);
}

// Both texts go into one model, so the second "namespace A" must find the first and add to it, not
// make another.
TEST(NamespaceLevelTest, NamespacesReopenAcrossSourcesAndEndWithTheText) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"namespace A { class X {} }"), "ok");
    ASSERT_EQ(model.Parse(u"namespace A { namespace B { class Y {} "), "ok");  // ends silently with the text
    int count = 0;
    // Members may contain empty slots, hence the null test before the name is read.
    for (KScriptNamed *member : model.Root().Members)
        if (member != nullptr && Utf8Text(member->Name) == "A") ++count;
    EXPECT_EQ(count, 1);
    ASSERT_NE(model.Class("A.X"), nullptr);
    ASSERT_NE(model.Class("A.B.Y"), nullptr);
    EXPECT_EQ(Utf8Text(model.Class("A.B.Y")->GetText()), "A.B.Y");
    // Reopening the namespace must not record its name a second time.
    EXPECT_EQ(model.Find("A")->LocaleNames.Count(), 1);
}

// This clash gives two messages, one at each name: column 7 for the class and column 23 for the
// struct. The "-" for the third proves there are no more.
TEST(NamespaceLevelTest, ClassAndStructUnderOneNameAreReportedAtBoth) {
    DeclarationModel model;
    EXPECT_EQ(model.Parse(u"class Point {} struct Point {}"),
              "Неверное объявление класса и структуры под одним именем 'Point' @1:7");
    EXPECT_EQ(model.Message(1), "Неверное объявление класса и структуры под одним именем 'Point' @1:23");
    EXPECT_EQ(model.Message(2), "-");
}

TEST(NamespaceLevelTest, EveryPartOfAPartialClassNeedsThePartialWord) {
    for (const std::u16string text : {u"class S {} partial class S {}", u"partial class S {} class S {}"}) {
        DeclarationModel model;
        const std::string expected = "Добавьте в каждую часть определения класса 'S' ключевое слово 'partial'";
        // The first message points at the name in whichever part comes first: column 7 after
        // "class ", column 15 after "partial class ".
        EXPECT_EQ(model.Parse(text), expected + (text[0] == u'c' ? " @1:7" : " @1:15"))
            << Utf8Text(UString(text.c_str()));
        EXPECT_NE(model.Message(1), model.Message(0));
    }
}

// The parts are spread over two texts and merged into one class. The first part's parents go to
// Rttis, and each later part gets an entry in Partials with its own position and parents, so three
// parts give two entries.
TEST(NamespaceLevelTest, PartialPartsMakeOneClassAndKeepTheirOwnParents) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"partial class S : A { int x; }"), "ok");
    ASSERT_EQ(model.Parse(u"partial class S : B, C.D { int y; } partial class S { }"), "ok");
    Class *type = model.Class("S");
    ASSERT_NE(type, nullptr);
    int count = 0;
    for (KScriptNamed *member : model.Root().Members) count += member != nullptr && Utf8Text(member->Name) == "S";
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(type->Flags & Class::FlagPartial);
    ASSERT_EQ(type->Rttis.Count(), 1);
    EXPECT_EQ(TypeText(type->Rttis[0].Parent), "A");
    ASSERT_EQ(type->Partials.Count(), 2);
    EXPECT_EQ(At(type->Partials[0].Position), "1:15");
    ASSERT_EQ(type->Partials[0].Ancestors.Count(), 2);
    EXPECT_EQ(TypeText(type->Partials[0].Ancestors[0].Parent), "B");
    EXPECT_EQ(TypeText(type->Partials[0].Ancestors[1].Parent), "C.D");
    EXPECT_EQ(At(type->Partials[0].Ancestors[1].Position), "1:22");
    // A later part without parents stays empty; the object class is not filled in for it.
    EXPECT_EQ(type->Partials[1].Ancestors.Count(), 0);
    // Fields of all parts land in the one class: x from the first text, y from the second.
    EXPECT_EQ(type->Fields.Count(), 2);
}

TEST(NamespaceLevelTest, PartialStructIsAValueType) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"partial struct P {} partial struct P {}"), "ok");
    // Masking both flags and comparing with both fails if either one is missing.
    EXPECT_EQ(model.Class("P")->Flags & (Class::FlagValueType | Class::FlagPartial),
              Class::FlagValueType | Class::FlagPartial);
}

// Written parents are kept as unresolved type names, template arguments and "*" included, with the
// position of each name. Only a class without a parent list points straight at the engine's object
// class.
TEST(NamespaceLevelTest, ParentsAreParsedTypeNamesAndTheObjectClassByDefault) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"class Shape {}\nclass S : Base, Other<int>* {}\nclass G<K, V> : Shape {}"), "ok");
    EXPECT_EQ(model.Class("Shape")->Rttis[0].Parent, model.engine.ClassObject);
    EXPECT_FALSE(model.Class("Shape")->Flags & Class::FlagPartial);
    const Class &s = *model.Class("S");
    ASSERT_EQ(s.Rttis.Count(), 2);
    EXPECT_EQ(TypeText(s.Rttis[0].Parent), "Base");
    EXPECT_EQ(At(s.Rttis[0].Position), "2:11");
    EXPECT_EQ(TypeText(s.Rttis[1].Parent), "Other<int>*");
    EXPECT_EQ(At(s.Rttis[1].Position), "2:17");
    const Class &g = *model.Class("G");
    // A generic class keeps the serial -1.
    EXPECT_EQ(g.Serial, -1);
    ASSERT_EQ(g.TemplateParams.Count(), 2);
    EXPECT_EQ(At(g.TemplateParams[1].Name), "3:12");
    EXPECT_EQ(Utf8Text(g.GetText()), "G<K, V>");
}

// Unlike a class, which files nested enums, classes and events in separate lists, a namespace
// keeps them in one list, so their order in the source can be checked.
TEST(NamespaceLevelTest, EnumsAndEventsStandInTheNamespaceInDeclarationOrder) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"namespace N { enum E { P } class C {} event Changed(int a); }"), "ok");
    const auto &members = static_cast<KScriptNamespace *>(model.Find("N"))->Members;
    ASSERT_EQ(members.Count(), 3);
    EXPECT_EQ(members[0]->ObjectKind, KindEnum);
    EXPECT_EQ(members[1]->ObjectKind, KindClass);
    EXPECT_EQ(members[2]->ObjectKind, KindEvent);
}

// The parser must give up with a message at some depth instead of exhausting the stack. No brace
// is closed, and since open namespaces may end silently with the text, a missing limit would not
// show up as an error there. Namespaces and classes are tried separately, as each nests through
// its own kind of body.
TEST(NamespaceLevelTest, DeepNestingEndsWithTheNestingMessage) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += u"namespace A {";
    EXPECT_TRUE(ParseAlone(text).starts_with("Constructs are nested too deeply"));
    text.clear();
    for (int i = 0; i < 100000; ++i) text += u"class A { ";
    EXPECT_TRUE(ParseAlone(text).starts_with("Constructs are nested too deeply"));
}
}  // namespace
