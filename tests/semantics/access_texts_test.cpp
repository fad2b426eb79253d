// The catalogue of the access checks' texts: every subject's refusal and declaration info for both
// levels, and the texts of a missing object, of a static member named on a value and of two copies,
// exactly as name resolution and member selection report them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Kexceptions.h"
#include "model/ScriptLookup.h"
#include "semantics/AccessTexts.h"
#include "support/UText.h"

namespace {

using S = KAccessSubject;

// The helper fixes the name at K.m, so a row of the table can spell out its whole expected
// message. The closed flag picks the private wording when true and the protected wording when
// false.
std::u16string Denied(S subject, bool closed) { return Text(AccessDeniedText(subject, closed, u"K.m")); }
std::u16string Declared(S subject, bool closed) { return Text(AccessDeclaredText(subject, closed, u"K.m")); }

TEST(AccessTexts, RefusalsAndDeclarationsOfEverySubject) {
    // A row carries three texts although four are checked. The protected declaration is built from
    // declaredPrivate inside the loop, so a row whose two declarations differ in more than the
    // access word would need a fourth field.
    struct Row {
        S subject;
        std::u16string deniedPrivate, deniedProtected, declaredPrivate;
    };
    const std::vector<Row> rows = {
        {S::NestedClass, u"Закрытый класс 'K.m' недоступен", u"Защищенный класс 'K.m' недоступен",
         u"Класс 'K.m' объявлен закрытым"},
        {S::Event, u"Закрытое событие недоступно 'K.m'", u"Защищенное событие недоступно 'K.m'",
         u"Событие объявлено закрытым 'K.m'"},
        {S::Enum, u"Закрытое перечисление недоступно 'K.m'", u"Защищенное перечисление недоступно 'K.m'",
         u"Перечисление объявлено закрытым 'K.m'"},
        {S::Field, u"Закрытое поле 'K.m' класса недоступно", u"Защищенное поле 'K.m' класса недоступно",
         u"Поле класса объявлено закрытым 'K.m'"},
        {S::Property, u"Закрытое свойство класса недоступно 'K.m'", u"Защищенное свойство класса недоступно 'K.m'",
         u"Свойство класса объявлено закрытым 'K.m'"},
        {S::Method, u"Закрытый метод класса недоступен 'K.m'", u"Защищенный метод класса недоступен 'K.m'",
         u"Метод класса объявлен закрытым 'K.m'"},
        {S::VirtualMethod, u"Закрытый виртуальный метод класса недоступен 'K.m'",
         u"Защищенный виртуальный метод класса недоступен 'K.m'", u"Виртуальный метод класса объявлен закрытым 'K.m'"},
        {S::StaticMethod, u"Закрытый статический метод класса недоступен 'K.m'",
         u"Защищенный статический метод класса недоступен 'K.m'", u"Статический метод класса объявлен закрытым 'K.m'"},
        {S::Constructor, u"Закрытый конструктор класса недоступен 'K.m'",
         u"Защищенный конструктор класса недоступен 'K.m'", u"Конструктор класса объявлен закрытым 'K.m'"},
        {S::VirtualConstructor, u"Закрытый виртуальный конструктор класса недоступен 'K.m'",
         u"Защищенный виртуальный конструктор класса недоступен 'K.m'",
         u"Виртуальный конструктор класса объявлен закрытым 'K.m'"},
        {S::StaticConstructor, u"Закрытый статический конструктор класса недоступен 'K.m'",
         u"Защищенный статический конструктор класса недоступен 'K.m'",
         u"Статический конструктор класса объявлен закрытым 'K.m'"},
        {S::Indexer, u"Закрытый индексатор класса недоступен 'K.m'", u"Защищенный индексатор класса недоступен 'K.m'",
         u"Индексатор класса объявлен закрытым 'K.m'"},
    };
    // The expected size comes from the numeric value of Indexer: twelve rows need Indexer to be
    // 11. A subject inserted before it raises that value and stops the test here until the table
    // gets a row for it.
    ASSERT_EQ(rows.size(), size_t(S::Indexer) + 1);
    for (const Row &row : rows) {
        // The trace shows the subject as its enumerator number, which tells the rows apart when
        // one of the three shared expectations below fails.
        SCOPED_TRACE(int(row.subject));
        EXPECT_EQ(Denied(row.subject, true), row.deniedPrivate);
        EXPECT_EQ(Denied(row.subject, false), row.deniedProtected);
        EXPECT_EQ(Declared(row.subject, true), row.declaredPrivate);
        // The protected info differs from the private one in the access word alone.
        std::u16string declaredProtected = row.declaredPrivate;
        // The 8 is the length of "закрытым" in UTF-16 units, and the longer "защищенным" takes its
        // place. For the first row "Класс 'K.m' объявлен закрытым" becomes "Класс 'K.m' объявлен
        // защищенным". Every declaredPrivate has to contain that exact lowercase word, because
        // otherwise find returns npos and replace throws std::out_of_range.
        declaredProtected.replace(declaredProtected.find(u"закрытым"), 8, u"защищенным");
        EXPECT_EQ(Declared(row.subject, false), declaredProtected);
    }
}

TEST(AccessTexts, MissingObjectStaticOnValueAndTwoCopies) {
    // The member's kind stands in the dative here, "полю" or "методу", so these words cannot be
    // shared with the refusals, which use the nominative. The name goes between the quotes as
    // given, and K.M() keeps its parentheses.
    EXPECT_EQ(Text(ObjectNeededText(S::Field, u"K.f")), u"Для обращения к члену класса полю 'K.f' необходим объект");
    EXPECT_EQ(Text(ObjectNeededText(S::Property, u"K.p")),
              u"Для обращения к члену класса свойству 'K.p' необходим объект");
    EXPECT_EQ(Text(ObjectNeededText(S::Method, u"K.M()")),
              u"Для обращения к члену класса методу 'K.M()' необходим объект");
    EXPECT_EQ(Text(ObjectNeededText(S::VirtualMethod, u"K.V()")),
              u"Для обращения к члену класса виртуальному методу 'K.V()' необходим объект");

    // Fields and properties share one sentence, with "для обращения используйте синтаксис" before
    // the suggested name. The static method's sentence below leaves out "для обращения" and calls
    // the member "члену класса методу", so swapping the noun in one template would not produce
    // both.
    EXPECT_EQ(Text(StaticThroughValueText(S::Field, u"K.f")),
              u"Нельзя обратиться к статическому полю класса через экземпляр, для обращения используйте синтаксис "
              u"'K.f'");
    EXPECT_EQ(Text(StaticThroughValueText(S::Property, u"K.p")),
              u"Нельзя обратиться к статическому свойству класса через экземпляр, для обращения используйте "
              u"синтаксис 'K.p'");
    EXPECT_EQ(Text(StaticThroughValueText(S::StaticMethod, u"K.S")),
              u"Нельзя обратиться к статическому члену класса методу через экземпляр, используйте синтаксис 'K.S'");

    // Two copies of a field or of a property get the general sentence without a word for their
    // kind. The routine subjects further down add one in the instrumental plural, such as
    // "методами" or "статическими методами".
    EXPECT_EQ(Text(AmbiguousCopiesText(S::Field, u"A.f", u"B.f")),
              u"Неоднозначность выбора между членами класса 'A.f' и 'B.f'");
    EXPECT_EQ(Text(AmbiguousCopiesText(S::Property, u"A.p", u"B.p")),
              u"Неоднозначность выбора между членами класса 'A.p' и 'B.p'");
    // This function takes no subject and gives the same general sentence, here for two members
    // with different names, A.f and B.g.
    EXPECT_EQ(Text(AmbiguousMembersText(u"A.f", u"B.g")), u"Неоднозначность выбора между членами класса 'A.f' и 'B.g'");
    EXPECT_EQ(Text(AmbiguousCopiesText(S::Method, u"A.M()", u"B.M()")),
              u"Неоднозначность выбора между членами класса методами 'A.M()' и 'B.M()'");
    EXPECT_EQ(Text(AmbiguousCopiesText(S::VirtualMethod, u"A.V()", u"B.V()")),
              u"Неоднозначность выбора между членами класса виртуальными методами 'A.V()' и 'B.V()'");
    EXPECT_EQ(Text(AmbiguousCopiesText(S::StaticMethod, u"A.S()", u"B.S()")),
              u"Неоднозначность выбора между членами класса статическими методами 'A.S()' и 'B.S()'");
}

// A routine's subject follows its lookup kind and whether it constructs.
TEST(AccessTexts, RoutineSubjects) {
    // The three kinds are each tried with both values of the flag, which covers six subjects. The
    // flag switches between a method and a constructor, while the kind decides between plain,
    // virtual and static.
    EXPECT_EQ(RoutineAccessSubject(KindMethod, false), S::Method);
    EXPECT_EQ(RoutineAccessSubject(KindMethod, true), S::Constructor);
    EXPECT_EQ(RoutineAccessSubject(KindVirtualMethod, false), S::VirtualMethod);
    EXPECT_EQ(RoutineAccessSubject(KindVirtualMethod, true), S::VirtualConstructor);
    EXPECT_EQ(RoutineAccessSubject(KindStaticMethod, false), S::StaticMethod);
    EXPECT_EQ(RoutineAccessSubject(KindStaticMethod, true), S::StaticConstructor);
}

// A text a subject does not have is a caller's fault, not an empty message.
TEST(AccessTexts, ASubjectWithoutTheTextThrows) {
    // Each call passes a real subject to a function that has no sentence for it. Method is refused
    // by StaticThroughValueText although StaticMethod is accepted above, so a caller has to pick
    // the static subject first.
    EXPECT_THROW(ObjectNeededText(S::Indexer, u"x"), EKUnexpectedExecutionPoint);
    EXPECT_THROW(StaticThroughValueText(S::Method, u"x"), EKUnexpectedExecutionPoint);
    EXPECT_THROW(AmbiguousCopiesText(S::NestedClass, u"x", u"y"), EKUnexpectedExecutionPoint);
}

}  // namespace
