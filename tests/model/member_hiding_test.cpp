// The hiding rule (MessageMemberHides) and the texts and positions of index entries.
#include "HierarchyFixture.h"
#include "model/MemberLookup.h"

namespace {

using C = KScriptClass;

// Runs the hiding check on small class hierarchies that each test builds through the fixture's
// helpers. Check() indexes what the check reads and turns its outcome into a string, so a test can
// compare one expected text, empty when the hierarchy is allowed. The stored message stays in the
// list afterwards, which lets a test look at its position too.
class MemberHidingTest : public HierarchyTest {
protected:
    // Indexes the parents, then the class, and runs the check; the stored error, or "" without one.
    std::u16string Check(KScriptClass *type) {
        // Only direct parents are visited, and one that already carries the flag is not indexed
        // twice. A row whose parent is not a KScriptClass is skipped. The parents have to come
        // first, because the class copies their entries in front of its own.
        for (C::KRtti &row : type->Rttis) {
            auto *parent = dynamic_cast<KScriptClass *>(row.Parent);
            if (parent != nullptr && (parent->Flags & C::FlagParentsResolved) == 0) Index(parent);
        }
        Index(type);
        try {
            CheckMemberHiding(type->IndexedNames, *type, messages);
        } catch (const KScriptParseError &) {
            // The check both stores its message and throws, and it stops at the first member it
            // reports. The exact count means a caller must clear the list before a second run.
            EXPECT_EQ(messages.Count(), 1);
            return Text(messages[0].Text);
        }
        EXPECT_EQ(messages.Count(), 0);
        return u"";
    }
};

TEST_F(MemberHidingTest, AnOverloadOfAnInheritedRoutineNeedsLeaveAndIsReportedAtItsDeclaration) {
    KScriptClass *base = Class(u"Base");
    Method(base, u"f", {integer});
    KScriptClass *derived = Class(u"Derived", {base});
    const KScriptLexeme at = Lex(u"f", 2);
    KScriptObjRoutine *hiding = NewRoutine(at, nullptr, KScriptObjRoutine::DeclarePlain, derived, nullptr);
    AddParameter(*hiding, Lex(u"a"), string);
    derived->Routines.Add({{}, 0, hiding, C::AccessPublic, C::EnvelopAccessible, 0});
    // The signatures differ, string against integer, yet the name alone is enough for a report: an
    // overload does not join the inherited routines silently.
    EXPECT_EQ(Check(derived), u"Class member 'Derived.f(строка)' hides 'Base.f(целочисленное)', use keyword hide");
    EXPECT_EQ(messages[0].Lexeme.Begin.Line, 2);
    EXPECT_EQ(messages[0].Lexeme.Begin.Pointer, at.Begin.Pointer);

    messages.Clear();
    // Language 0 selects the Russian text, keyword included. The check is called directly because
    // the index is already built, and Check() would build it again.
    MessageLanguage = 0;
    EXPECT_THROW(CheckMemberHiding(derived->IndexedNames, *derived, messages), KScriptParseError);
    EXPECT_EQ(Text(messages[0].Text),
              u"Член класса 'Derived.f(строка)' скрывает 'Base.f(целочисленное)', воспользуйтесь ключевым словом "
              u"скрывающие");

    // An index without the runs its sort records is examined entry by entry: the same report.
    for (C::KIndexedName &entry : derived->IndexedNames) entry.SameNameAsPrevious = 0;
    // Clearing every entry also removed the first entry's sign that runs are recorded, so names
    // must be compared. The language is still 0 here, which is why only the count and the position
    // are tested.
    messages.Clear();
    EXPECT_THROW(CheckMemberHiding(derived->IndexedNames, *derived, messages), KScriptParseError);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages[0].Lexeme.Begin.Pointer, at.Begin.Pointer);
}

TEST_F(MemberHidingTest, WhatIsAllowedAndWhatIsReported) {
    struct Case {
        const char *what;
        KScriptClass *checked;
        std::u16string expected;
    };
    std::vector<Case> cases;
    {
        KScriptClass *base = Class(u"Base");
        // Base's f is virtual and the override repeats its parameter, so nothing is hidden. The
        // grandchild declares nothing and must not be blamed for the pair it inherits.
        Method(base, u"f", {integer}, KScriptObjRoutine::DeclareVirtual);
        KScriptClass *derived = Class(u"Derived", {base});
        Method(derived, u"f", {integer}, KScriptObjRoutine::DeclareOverride);
        cases.push_back({"an override", derived, u""});
        KScriptClass *grandchild = Class(u"Grandchild", {derived});
        cases.push_back({"an override inherited", grandchild, u""});
    }
    {
        KScriptClass *base = Class(u"Base");
        Method(base, u"f", {integer});
        KScriptClass *derived = Class(u"Derived", {base});
        // An equal signature does not excuse the routine: Base's f is not virtual, so this one
        // starts a new virtual routine and hides the old one.
        Method(derived, u"f", {integer}, KScriptObjRoutine::DeclareVirtual);
        cases.push_back({"a virtual routine over a plain one", derived,
                         u"Class member 'Derived.f(целочисленное)' hides 'Base.f(целочисленное)', use keyword hide"});
    }
    for (bool hide : {false, true}) {
        KScriptClass *base = Class(u"Base");
        Nested(base, u"N");
        KScriptClass *derived = Class(u"Derived", {base});
        Nested(derived, u"N", hide);
        cases.push_back({hide ? "nested class with hide" : "nested class without hide", derived,
                         hide ? u"" : u"Class member 'Derived.N' hides 'Base.N', use keyword hide"});
    }
    {
        KScriptClass *base = Class(u"Base");
        Event(base, u"Changed");
        KScriptClass *derived = Class(u"Derived", {base});
        Method(derived, u"Changed");
        // Only the routine is written with parentheses, even without parameters; the event is
        // given by its bare name.
        cases.push_back({"a method over an event", derived,
                         u"Class member 'Derived.Changed()' hides 'Base.Changed', use keyword hide"});
    }
    {
        KScriptClass *base = Class(u"Base");
        Field(base, u"x");
        KScriptClass *derived = Class(u"Derived", {base});
        Field(derived, u"x");
        // A field over an inherited field passes without the keyword, unlike routines and nested
        // classes.
        cases.push_back({"two fields", derived, u""});
    }
    {
        KScriptClass *base = Class(u"Base");
        Method(base, u"Derived");
        KScriptClass *derived = Class(u"Derived", {base});
        // Being implicit does not exempt the constructor: it bears the name of its class, which
        // here is also the name of an inherited method.
        Method(derived, u"Derived", {}, KScriptObjRoutine::DeclareImplicitConstructor);
        cases.push_back({"an implicit constructor over an inherited method", derived,
                         u"Class member 'Derived.Derived()' hides 'Base.Derived()', use keyword hide"});
    }
    {
        KScriptClass *expr = Class(u"Expr");
        KScriptClass *num = Nested(expr, u"Num");
        // Num inherits Expr's members, among them the nested class Num, which is itself. Its
        // constructor has that name too, and must not count as hiding its own class. The
        // destructor slot is added by hand because a class without one cannot be indexed.
        SetParents(num, {expr});
        AddSlot(num, NewRoutine(Lex(u"Num"), nullptr, KScriptObjRoutine::DeclareImplicitDestructor, num, nullptr));
        Method(num, u"Num", {}, KScriptObjRoutine::DeclareImplicitConstructor);
        cases.push_back({"a class nested in its parent", num, u""});
        KScriptClass *same = Class(u"Same");
        Method(same, u"Same", {}, KScriptObjRoutine::DeclareImplicitConstructor);
        // Both entries belong to Same itself, and hiding concerns inherited members only.
        Nested(same, u"Same");
        cases.push_back({"a nested class named like its class", same, u""});
    }
    for (bool plainOverload : {false, true}) {
        // Many overloads, each overridden: the overrides are met by their signatures.
        static const char16_t *const names[] = {u"T0",  u"T1",  u"T2",  u"T3",  u"T4",  u"T5",  u"T6",
                                                u"T7",  u"T8",  u"T9",  u"T10", u"T11", u"T12", u"T13",
                                                u"T14", u"T15", u"T16", u"T17", u"T18", u"T19"};
        std::vector<KScriptClass *> types;
        for (const char16_t *name : names) types.push_back(Class(name));
        KScriptClass *base = Class(u"Base");
        for (KScriptClass *type : types) Method(base, u"f", {type}, KScriptObjRoutine::DeclareVirtual);
        // With this pair the run of f holds 42 entries, 21 inherited and 21 own, and a single own
        // one is at fault. Without it all 20 own routines are overrides and nothing is reported.
        if (plainOverload) Method(base, u"f", {integer});
        KScriptClass *derived = Class(u"Derived", {base});
        for (KScriptClass *type : types) Method(derived, u"f", {type}, KScriptObjRoutine::DeclareOverride);
        if (plainOverload) Method(derived, u"f", {integer});
        cases.push_back({plainOverload ? "a plain routine among many overrides" : "many overrides", derived,
                         plainOverload ? u"Class member 'Derived.f(целочисленное)' hides 'Base.f(целочисленное)', use "
                                         u"keyword hide"
                                       : u""});
    }
    // Cases run in the order they were added, so Derived is checked, and Base indexed, before
    // Grandchild takes over their entries.
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        EXPECT_EQ(Check(c.checked), c.expected);
    }
}

TEST_F(MemberHidingTest, AnInheritedOverrideIsFoundInTheGrandchildWithoutAmbiguity) {
    KScriptClass *base = Class(u"Base");
    Method(base, u"f", {integer}, KScriptObjRoutine::DeclareVirtual);
    KScriptClass *derived = Class(u"Derived", {base});
    KScriptObjRoutine *override = Method(derived, u"f", {integer}, KScriptObjRoutine::DeclareOverride);
    KScriptClass *grandchild = Class(u"Grandchild", {derived});
    EXPECT_EQ(Check(grandchild), u"");
    KScriptLookup cursor;
    ASSERT_TRUE(FindMember(cursor, grandchild, Lex(u"f")));
    EXPECT_EQ(cursor.Kind, KindVirtualMethod);
    auto *found = static_cast<C::KRoutineEnvelop *>(cursor.Found);
    EXPECT_EQ(found->Routine, override);
    // The overridden slot of Base is also in the grandchild's index, marked with Derived as the
    // class that hides it. The override comes first and keeps mark 0.
    EXPECT_EQ(found->Mark, 0);
}

TEST_F(MemberHidingTest, EntryTextsAndPositionsByKind) {
    // An instance of a generic with a parameter T named like a routine of the instance.
    auto *generic = new KScriptClass(Lex(u"List"), &root, false, true);
    root.AddChild(generic);
    generic->TemplateParams.Add({0, Lex(u"T"), nullptr, 0});
    KScriptClass *instance = Class(u"List");
    instance->TemplateOrigin = generic;
    // The argument carries no name of its own, so the T expected below has to come from the
    // generic's parameter list.
    C::KTemplateParam argument{};
    argument.Argument = integer;
    instance->TemplateParams.Add(argument);
    Method(instance, u"T");
    KScriptClass::KField *field = Field(instance, u"count");
    KScriptClass::KProperty property;
    property.Declaration->Position = Lex(u"total", 3);
    property.Declaration->DeclaringClass = instance;
    property.Declaration->Name = new UString(u"total");
    property.Declaration->NameOwner = instance;
    instance->Properties.Add(property);
    // The parameter T and the routine T are both the instance's own entries, so sharing a name is
    // no hiding.
    EXPECT_EQ(Check(instance), u"");

    const UString owner = instance->GetText();
    std::vector<std::u16string> texts;
    for (const C::KIndexedName &entry : instance->IndexedNames) {
        texts.push_back(Text(IndexedNameText(entry, *instance)));
        EXPECT_FALSE(HasHideModifier(entry, *instance));
        const KScriptLexeme *at = IndexedNameLexeme(entry, *instance);
        switch (entry.Kind) {
        // A template parameter is placed at its argument's type, here integer, not at T in the
        // generic.
        case 58:
            EXPECT_EQ(at, &integer->Range());
            break;
        case 49:
            // Addresses are compared, so the result must be the stored lexeme itself and not an
            // equal copy.
            EXPECT_EQ(at, &field->Declaration->Position.Get());
            break;
        case 51:
            EXPECT_EQ(at->Begin.Line, 3);
            break;
        default:
            EXPECT_EQ(at, &static_cast<C::KRoutineEnvelop *>(entry.Member(*instance))->Routine->Range());
        }
    }
    const std::u16string name = Text(owner);
    // The order is that of the sorted index: the parameter T stands before the routine T, and
    // capitals before small letters.
    EXPECT_EQ(texts, (std::vector<std::u16string>{name + u".T", name + u".T()", name + u".count", name + u".total"}));

    // Indexers are never indexed, so such an entry can only be made by hand. Each of the three
    // functions must throw on its kind instead of returning an empty answer.
    C::KIndexedName odd;
    odd.Kind = KindIndexer;
    EXPECT_THROW(IndexedNameText(odd, *instance), EKUnexpectedExecutionPoint);
    EXPECT_THROW(IndexedNameLexeme(odd, *instance), EKUnexpectedExecutionPoint);
    EXPECT_THROW(HasHideModifier(odd, *instance), EKUnexpectedExecutionPoint);
}

}  // namespace
