// Parent names and partial classes: resolution into the parent records, and every refusal with
// the place it is reported at (the source index of the name's own text).
#include "CompletionTestSupport.h"
#include "model/Routine.h"

namespace {

using ParentClassesTest = CompletionTest;

TEST_F(ParentClassesTest, ParentNamesBecomeTheirClassesInDeclarationOrder) {
    KScriptNamespace *shop = Namespace(u"Shop");
    KScriptClass *a = Class(u"A", shop);
    KScriptClass *b = Class(u"B");
    KScriptClass *c = Class(u"C", shop);
    Parents(c, {u"A", u"global.B"});
    CompleteClass(&engine, c);
    ASSERT_EQ(c->Rttis.Count(), 2);
    EXPECT_EQ(c->Rttis[0].Parent, a);
    EXPECT_EQ(c->Rttis[1].Parent, b);
    for (KScriptClass *type : {a, b, c}) EXPECT_EQ(type->Flags & 0x30, 0x30) << Utf8(Text(type->Name));
}

struct KRefusedParents {
    const char *Case;
    std::u16string Expected;
};

// Each case declares, next to A (a class), S (a struct), Color (an enum) and N (a namespace), a
// class or struct K with the parents of the case; the parent names have source indexes 1, 2, ...
TEST_F(ParentClassesTest, RefusedParentsAreReportedAtTheirName) {
    const auto run = [&](bool isStruct, std::initializer_list<std::u16string> names) {
        KScriptClass *type = Class(u"K", &Root(), isStruct);
        Parents(type, names);
        return Failure([&] { CompleteClass(&engine, type); });
    };
    Class(u"A");
    Struct(u"S");
    Enum(u"Color")->AddItem(Range(u"Red"), 0);
    Namespace(u"N");
    const std::u16string value = u"Структуры не могут участвовать в наследовании";
    EXPECT_EQ(run(false, {u"A", u"A"}), u"Дубликат 'A' в списке родительских классов@2");
    EXPECT_EQ(run(false, {u"S"}), value + u"@1");
    EXPECT_EQ(run(false, {u"целочисленное"}), value + u"@1");
    EXPECT_EQ(run(true, {u"A"}), value + u"@1");
    EXPECT_EQ(run(false, {u"Color"}), u"Ожидается имя родительского класса@1");
    EXPECT_EQ(run(false, {u"N"}), u"Незавершенное имя прерванное на пространстве 'N'@1");
    EXPECT_EQ(run(false, {u"Missing"}), u"Unknown type 'Missing'@1");
    EXPECT_EQ(run(false, {u"глобальные"}), u"'.' is expected@1");
    EXPECT_EQ(run(false, {u"пусто"}), u"Недопустимое использование класса 'пусто'@1");
    EXPECT_EQ(run(false, {u"объект", u"A"}),
              u"Класс 'объект' не может быть указан вместе с другими родительскими классами@1");
    EXPECT_EQ(run(false, {u"A", u"object"}),
              u"Класс 'объект' не может быть указан вместе с другими родительскими классами@2");
    MessageLanguage = 0;
    EXPECT_EQ(run(false, {u"Missing"}), u"Неизвестный тип 'Missing'@1");
}

TEST_F(ParentClassesTest, AStructMayNameTheRootObjectClass) {
    KScriptClass *s = Struct(u"S");
    Parents(s, {u"объект"});
    CompleteClass(&engine, s);
    EXPECT_EQ(s->Rttis[0].Parent, engine.ClassObject);
}

TEST_F(ParentClassesTest, InheritanceCyclesNameBothClassesAndTheChain) {
    KScriptClass *a = Class(u"A");
    KScriptClass *b = Class(u"B");
    Parents(a, {u"B"}, 1);
    Parents(b, {u"A"}, 2);
    EXPECT_EQ(Failure([&] { Pass1(); }), u"Циклическая зависимость включающая классы 'A' и 'B' (A, B)@2");
    KScriptClass *self = Class(u"Self");
    Parents(self, {u"Self"}, 3);
    EXPECT_EQ(Failure([&] { CompleteClass(&engine, self); }),
              u"Циклическая зависимость включающая классы 'Self' и 'Self' (Self)@3");
}

TEST_F(ParentClassesTest, PartsOfAPartialClassNameTheSameParentsInTheSameOrder) {
    Class(u"A");
    Class(u"B");
    const std::u16string differing = u"Различающийся список родительских классов в определении составного класса 'P'";
    // P : A, B and a part P : B, A: at the part's first differing name (source 11), then at P (0).
    KScriptClass *p = Class(u"P");
    Parents(p, {u"A", u"B"});
    Part(p, Range(u"P", 10), {u"B", u"A"}, 11);
    EXPECT_EQ(Failure([&] { CompleteClass(&engine, p); }), differing + u"@11\n" + differing + u"@0");
    // P : A and a part without parents: at the part (10), then at P.
    KScriptClass *q = Class(u"P");
    Parents(q, {u"A"});
    Part(q, Range(u"P", 10), {}, 11);
    EXPECT_EQ(Failure([&] { CompleteClass(&engine, q); }), differing + u"@10\n" + differing + u"@0");
    // Two parts without parents, and two naming the same parents: accepted, the parts consumed.
    KScriptClass *r = Class(u"R");
    Part(r, Range(u"R", 10), {}, 11);
    CompleteClass(&engine, r);
    EXPECT_EQ(r->Partials.Count(), 0);
    KScriptClass *t = Class(u"T");
    Parents(t, {u"A", u"B"});
    Part(t, Range(u"T", 10), {u"A", u"B"}, 11);
    CompleteClass(&engine, t);
    EXPECT_EQ(t->Partials.Count(), 0);
    EXPECT_EQ(t->Rttis.Count(), 2);
}

}  // namespace
