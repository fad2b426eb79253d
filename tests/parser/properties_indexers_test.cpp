// Properties and indexers: records, accessors and their parameters, errors.
#include <gtest/gtest.h>

#include <string>

#include "DeclarationTestSupport.h"
#include "model/Routine.h"

namespace {
using Class = KScriptClass;
using Routine = KScriptObjRoutine;

// Each row pairs a one-line class with its expected outcome, and the line:column at the end shows
// which token is blamed. In the first row 1:20 is the "{" after Size; in the virtual row 1:23 is
// the property's name, not the modifier. In the second row 1:32 is the word read: after a write
// accessor only "}" is accepted, so read has to come first.
TEST(PropertiesIndexersTest, ErrorsOfPropertiesAndIndexers) {
    const DeclarationCase cases[] = {
        {"property without accessors", u"class A { int Size { } }",
         "Ожидаются методы чтения или записи свойства @1:20"},
        {"write before read", u"class A { int Size { write { } read { } } }", "'}' is expected @1:32"},
        {"virtual property", u"class A { virtual int Size { read { } } }",
         "Недопустимый модификатор 'virtual' для свойства @1:23"},
        {"property twice", u"class A { int x; int x { read { } } }",
         "Cannot declare property 'x', field is already declared  @1:22"},
        {"indexer without parameters", u"class A { int operator [] { read { } } }",
         "Ожидаются аргументы индексатора @1:15"},
        {"explicit indexer", u"class A { int explicit operator [int i] { read { } } }",
         "Индексатор не может быть объявлен с модификатором 'explicit' @1:15"},
        {"indexer without accessors", u"class A { int operator [int i] { } }",
         "Ожидаются методы чтения или записи индексатора @1:32"},
        {"indexer with ref", u"class A { int operator [ref int i] { read { } } }",
         "Недопустимый модификатор 'ref' параметра оператора @1:25"},
        {"indexer without brace", u"class A { int operator [int i] read { } }", "'{' is expected @1:32"},
    };
    ExpectOutcomes(cases);
}

TEST(PropertiesIndexersTest, PropertyAccessorsAndTheirValueParameter) {
    // The source keeps its English keywords in both runs. Of the names checked here only the
    // implicit object parameter follows the language; "result" and "value" stay the same.
    for (int language : {0, 1}) {
        DeclarationModel model(language);
        ASSERT_EQ(model.Parse(u"class A {\n"
                              u" int Size { write { } }\n"
                              u" public static int Count { read { } }\n"
                              u" int Both { read { } write { } }\n"
                              u"}"),
                  "ok");
        const Class &type = *model.Class("A");
        ASSERT_EQ(type.Properties.Count(), 3);
        const Class::KProperty &size = type.Properties[0];
        EXPECT_EQ(Utf8Text(*size.Declaration->Name), "Size");
        EXPECT_EQ(At(size.Declaration->Position), "2:6");
        EXPECT_EQ(size.Declaration->Read, nullptr);
        // An ASSERT, because the lines below dereference Write and an EXPECT would carry on with a
        // null pointer.
        ASSERT_NE(size.Declaration->Write, nullptr);
        // No access word stands before Size, so it becomes private; Count below is written public.
        EXPECT_EQ(size.Access, Class::AccessPrivate);
        EXPECT_EQ(size.Flags, Class::PropertyAccessible);
        const std::string self = language == 0 ? "контекст" : "this";
        EXPECT_EQ(ParameterNames(*size.Declaration->Write), self + " value");
        // Index 1 is "value", since the implicit object takes index 0 in an accessor without a
        // result.
        EXPECT_EQ(size.Declaration->Write->At(1).Owner, size.Declaration->Write);
        EXPECT_EQ(size.Declaration->Write->At(1).Ordinal, -1);
        // The pointers must differ while the texts agree: the value parameter has a type object of
        // its own instead of sharing the property's.
        EXPECT_NE(size.Declaration->Write->At(1).Type, size.Declaration->Type);
        EXPECT_EQ(TypeText(size.Declaration->Write->At(1).Type), "int");

        const Class::KProperty &count = type.Properties[1];
        EXPECT_EQ(count.Flags, Class::PropertyAccessible | Class::PropertyStatic);
        EXPECT_EQ(count.Access, Class::AccessPublic);
        ASSERT_NE(count.Declaration->Read, nullptr);
        // A static reader has no object parameter, so the result is its only entry.
        EXPECT_EQ(ParameterNames(*count.Declaration->Read), "result");
        EXPECT_EQ(count.Declaration->Read->ObjectKind, KindFunction);
        EXPECT_EQ(Utf8Text(count.Declaration->Read->Name), "read");

        // In a reader of an instance property the result comes first and the object second.
        EXPECT_EQ(ParameterNames(*type.Properties[2].Declaration->Read), "result " + self);
        EXPECT_EQ(type.Routines.Count(), 0);  // accessors belong only to their property
    }
}

// The indexer's own parameters are repeated in both accessors, after the implicit object and, in
// the writer, before "value".
TEST(PropertiesIndexersTest, IndexerAccessorsCopyTheParameters) {
    DeclarationModel model;
    ASSERT_EQ(model.Parse(u"class A {\n"
                          u" int operator [int i] { read { } write { } }\n"
                          u" static string operator [int i, string key] { read { } }\n"
                          u"}"),
              "ok");
    const Class &type = *model.Class("A");
    ASSERT_EQ(type.Indexers.Count(), 2);
    const Class::KIndexer &first = type.Indexers[0];
    EXPECT_EQ(At(first.Position), "2:6");
    EXPECT_EQ(TypeText(first.ValueType), "int");
    EXPECT_EQ(first.Flags, Class::PropertyAccessible);
    ASSERT_NE(first.Read, nullptr);
    ASSERT_NE(first.Write, nullptr);
    EXPECT_EQ(ParameterNames(*first.Read), "result this i");
    EXPECT_EQ(ParameterNames(*first.Write), "this i value");
    EXPECT_EQ(first.Read->At(2).Owner, first.Read);
    // Both sides are the parameter i: the reader's result shifts it to index 2, while the writer
    // has it at index 1. Each accessor must hold a separate type object for it.
    EXPECT_NE(first.Read->At(2).Type, first.Write->At(1).Type);
    EXPECT_EQ(TypeText(first.Read->At(0).Type), "int");
    // Unlike the static property Count above, an indexer written with static still lists "this" in
    // its reader.
    EXPECT_EQ(ParameterNames(*type.Indexers[1].Read), "result this i key");
    EXPECT_EQ(type.Indexers[1].Write, nullptr);
}
}  // namespace
