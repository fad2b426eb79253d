/*
 * Builds the Russian messages of the access checks. Each public function except
 * AmbiguousMembersText and RoutineAccessSubject picks the Catalogue row of its subject, takes one
 * pattern from it and has FillPattern put in the access word and the member texts. Rows are found
 * by the numeric value of KAccessSubject, so the table and the enum have to change together. All
 * the tables are constant, so the functions can be called in any order.
 */
#include "semantics/AccessTexts.h"

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/ScriptLookup.h"

namespace {

// The words of the access level: the adjective that opens a refusal agrees with its noun; the
// declaration info says "declared private/protected" in the instrumental.
constexpr const char16_t *PrivateMasculine = u"Закрытый";
constexpr const char16_t *ProtectedMasculine = u"Защищенный";
constexpr const char16_t *PrivateNeuter = u"Закрытое";
constexpr const char16_t *ProtectedNeuter = u"Защищенное";
constexpr const char16_t *DeclaredPrivate = u"закрытым";
constexpr const char16_t *DeclaredProtected = u"защищенным";

// The patterns of one subject: "%0" stands for the access word, "%1" and "%2" for the member texts.
// Null where the subject has no such text.
struct SubjectTexts {
    // Chooses the gender of the adjective in AccessDeniedText. AccessDeclaredText does not read
    // it, because the instrumental form is the same for masculine and neuter.
    bool neuter;
    const char16_t *denied;
    const char16_t *declared;
    // This pattern and the two below it carry no access word. Their callers pass an empty one, so
    // the member text is still "%1".
    const char16_t *objectNeeded;
    const char16_t *staticThroughValue;
    const char16_t *ambiguous;
};

// Shared by the Field and Property rows and by AmbiguousMembersText, so a change of wording here
// reaches all three.
constexpr const char16_t *AmbiguousMembers = u"Неоднозначность выбора между членами класса '%1' и '%2'";

// In the order of KAccessSubject.
constexpr SubjectTexts Catalogue[] = {
    // NestedClass
    {false, u"%0 класс '%1' недоступен", u"Класс '%1' объявлен %0", nullptr, nullptr, nullptr},
    // Event
    {true, u"%0 событие недоступно '%1'", u"Событие объявлено %0 '%1'", nullptr, nullptr, nullptr},
    // Enum
    {true, u"%0 перечисление недоступно '%1'", u"Перечисление объявлено %0 '%1'", nullptr, nullptr, nullptr},
    // Field
    {true, u"%0 поле '%1' класса недоступно", u"Поле класса объявлено %0 '%1'",
     u"Для обращения к члену класса полю '%1' необходим объект",
     u"Нельзя обратиться к статическому полю класса через экземпляр, для обращения используйте синтаксис '%1'",
     AmbiguousMembers},
    // Property
    {true, u"%0 свойство класса недоступно '%1'", u"Свойство класса объявлено %0 '%1'",
     u"Для обращения к члену класса свойству '%1' необходим объект",
     u"Нельзя обратиться к статическому свойству класса через экземпляр, для обращения используйте синтаксис '%1'",
     AmbiguousMembers},
    // Method
    {false, u"%0 метод класса недоступен '%1'", u"Метод класса объявлен %0 '%1'",
     u"Для обращения к члену класса методу '%1' необходим объект", nullptr,
     u"Неоднозначность выбора между членами класса методами '%1' и '%2'"},
    // VirtualMethod
    {false, u"%0 виртуальный метод класса недоступен '%1'", u"Виртуальный метод класса объявлен %0 '%1'",
     u"Для обращения к члену класса виртуальному методу '%1' необходим объект", nullptr,
     u"Неоднозначность выбора между членами класса виртуальными методами '%1' и '%2'"},
    // StaticMethod
    {false, u"%0 статический метод класса недоступен '%1'", u"Статический метод класса объявлен %0 '%1'", nullptr,
     u"Нельзя обратиться к статическому члену класса методу через экземпляр, используйте синтаксис '%1'",
     u"Неоднозначность выбора между членами класса статическими методами '%1' и '%2'"},
    // Constructor
    {false, u"%0 конструктор класса недоступен '%1'", u"Конструктор класса объявлен %0 '%1'", nullptr, nullptr,
     nullptr},
    // VirtualConstructor
    {false, u"%0 виртуальный конструктор класса недоступен '%1'", u"Виртуальный конструктор класса объявлен %0 '%1'",
     nullptr, nullptr, nullptr},
    // StaticConstructor
    {false, u"%0 статический конструктор класса недоступен '%1'", u"Статический конструктор класса объявлен %0 '%1'",
     nullptr, nullptr, nullptr},
    // Indexer
    {false, u"%0 индексатор класса недоступен '%1'", u"Индексатор класса объявлен %0 '%1'", nullptr, nullptr, nullptr},
};
// Indexer has to stay the last enumerator, as the row count is taken from it: 11 + 1 = 12. The
// check finds a missing or an extra row, but not two rows in the wrong order.
static_assert(sizeof(Catalogue) / sizeof(Catalogue[0]) == int(KAccessSubject::Indexer) + 1,
              "one catalogue row per access subject");

// There is no range check, so `subject` must be one of the enumerators.
const SubjectTexts &TextsOf(KAccessSubject subject) { return Catalogue[int(subject)]; }

// `pattern` filled as a message is; a subject without the text is a caller's fault.
UString FillPattern(const char16_t *pattern, const char16_t *access, const UString &first,
                    const UString &second = UString()) {
    // ObjectNeededText for an Enum ends here, for example, as that row holds null in objectNeeded.
    if (pattern == nullptr) throw EKUnexpectedExecutionPoint();
    // The access word is passed first even when it is empty, which keeps the member texts at "%1"
    // and "%2" in every pattern.
    return FillText(pattern, UString(access), first, second);
}
}  // namespace

// A kind that is neither virtual nor static gets the plain method or constructor subject, so a new
// lookup kind would take those texts without any error.
KAccessSubject RoutineAccessSubject(int kind, bool constructor) {
    switch (kind) {
    case KindVirtualMethod:
        return constructor ? KAccessSubject::VirtualConstructor : KAccessSubject::VirtualMethod;
    case KindStaticMethod:
        return constructor ? KAccessSubject::StaticConstructor : KAccessSubject::StaticMethod;
    default:
        return constructor ? KAccessSubject::Constructor : KAccessSubject::Method;
    }
}

UString AccessDeniedText(KAccessSubject subject, bool closed, const UString &text) {
    const SubjectTexts &texts = TextsOf(subject);
    // A private field takes the neuter form and gives "Закрытое поле 'x' класса недоступно"; a
    // protected method takes the masculine one and begins with "Защищенный".
    const char16_t *access =
        texts.neuter ? (closed ? PrivateNeuter : ProtectedNeuter) : (closed ? PrivateMasculine : ProtectedMasculine);
    return FillPattern(texts.denied, access, text);
}

UString AccessDeclaredText(KAccessSubject subject, bool closed, const UString &text) {
    return FillPattern(TextsOf(subject).declared, closed ? DeclaredPrivate : DeclaredProtected, text);
}

// Throws for every subject but Field, Property, Method and VirtualMethod, whose rows alone have
// this pattern.
UString ObjectNeededText(KAccessSubject subject, const UString &text) {
    return FillPattern(TextsOf(subject).objectNeeded, u"", text);
}

// Only Field, Property and StaticMethod have this pattern; any other subject throws.
UString StaticThroughValueText(KAccessSubject subject, const UString &text) {
    return FillPattern(TextsOf(subject).staticThroughValue, u"", text);
}

UString AmbiguousCopiesText(KAccessSubject subject, const UString &first, const UString &second) {
    return FillPattern(TextsOf(subject).ambiguous, u"", first, second);
}

// Takes the pattern directly, without a subject, so the null check in FillPattern cannot fail
// here.
UString AmbiguousMembersText(const UString &first, const UString &second) {
    return FillPattern(AmbiguousMembers, u"", first, second);
}
