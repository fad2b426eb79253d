// Member lookup by name: the order and directions of the list-mode walk, resumed cursors, the
// index-mode scan, and the declaration position of a hit.
#include "ModelTestSupport.h"

#include "model/MemberLookup.h"
#include "model/ScriptEnum.h"

namespace {

using C = KScriptClass;

// Fixture for tests that build a class by hand: the helpers append records to its lists without
// parsing, then the tests look names up with FindMember and FindNextMember. The Add helpers return
// the record as stored in the list, so that a test can compare its address with the cursor's
// Found.
class MemberLookupTest : public ModelTest {
protected:
    // Parent of the classes the tests make. GoogleTest builds a new fixture for each test, so no
    // member is carried over from one test to the next.
    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};

    KScriptClass *NewClass(const char16_t *name) {
        auto *type = new KScriptClass(Lex(name), &root, false, false);
        root.Members.Add(type);
        return type;
    }

    // Takes the list as a parameter because Routines and StaticRoutines share this entry type.
    // Virtual slots have another one and go through AddSlot.
    static C::KRoutineEnvelop &AddRoutine(C::KRoutines &list, KScriptObjRoutine *routine) {
        C::KRoutineEnvelop entry;
        entry.Routine = routine;
        entry.Access = C::AccessPrivate;
        entry.Flags = C::EnvelopAccessible;
        return *list.Add(entry);
    }
    // Appends to the class's first table, so the slot number is the order of the calls: a
    // destructor has to be added before the other routines to land in slot 0.
    static C::KRtti::KVirtualRoutineEnvelop &AddSlot(C *owner, KScriptObjRoutine *routine) {
        C::KRtti::KVirtualRoutineEnvelop slot;
        slot.Routine = routine;
        return *owner->Rttis[0].VirtualRoutines.Add(slot);
    }
    // Sets the name twice because the two copies serve different readers: Name is the text a
    // search is matched with, Position is the place in the source that MemberLookupLexeme hands
    // back.
    static C::KField &AddField(C::KFields &list, C *owner, const KScriptLexeme &name) {
        C::KField field;
        field.Declaration->Position = name;
        field.Declaration->DeclaringClass = owner;
        field.Declaration->NameOwner = owner;
        field.Declaration->Name = new UString(LexemeText(name));
        return *list.Add(field);
    }
    static C::KProperty &AddProperty(C *owner, const KScriptLexeme &name) {
        C::KProperty property;
        property.Declaration->Position = name;
        property.Declaration->DeclaringClass = owner;
        property.Declaration->NameOwner = owner;
        property.Declaration->Name = new UString(LexemeText(name));
        return *owner->Properties.Add(property);
    }

    // The kinds and indexes of every hit of `name`, in order, and that the cursor ends with -1.
    static std::vector<std::pair<int, int>> Hits(C *owner, const KScriptLexeme &name, KScriptLookup &cursor) {
        // FindMember starts the walk and FindNextMember resumes it from the cursor. The name is
        // passed again on each step and has to stay the same for the whole walk.
        std::vector<std::pair<int, int>> hits;
        for (bool found = FindMember(cursor, owner, name); found; found = FindNextMember(cursor, name)) {
            hits.emplace_back(cursor.Kind, cursor.Index);
            // Stops a walk that would not end. After 21 hits the loop is left with the cursor
            // still on a member, so the KindNone check below reports it.
            if (hits.size() > 20) break;
        }
        EXPECT_EQ(cursor.Kind, KindNone);
        return hits;
    }
};

// Both overloads lie in one list, first at index 0 and second at index 1. The walk goes from the
// last entry down, so second comes out first and the resumed cursor then gives first.
TEST_F(MemberLookupTest, OverloadsComeOutLastDeclaredFirstAndLengthsMustMatch) {
    C *cart = NewClass(u"Cart");
    KScriptObjRoutine *first = Routine(cart, u"f");
    KScriptObjRoutine *second = Routine(cart, u"f");
    AddRoutine(cart->Routines, first);
    AddRoutine(cart->Routines, second);
    AddField(cart->Fields, cart, Lex(u"abc"));

    KScriptLookup cursor;
    ASSERT_TRUE(FindMember(cursor, cart, Lex(u"f")));
    EXPECT_EQ(cursor.Class, cart);
    EXPECT_EQ(cursor.Kind, KindMethod);
    EXPECT_EQ(static_cast<C::KRoutineEnvelop *>(cursor.Found)->Routine, second);
    // A hit from walking the lists has no index entry. Entry is set when the hit comes from the
    // sorted index, as the index-mode test shows.
    EXPECT_EQ(cursor.Entry, nullptr);
    ASSERT_TRUE(FindNextMember(cursor, Lex(u"f")));
    EXPECT_EQ(static_cast<C::KRoutineEnvelop *>(cursor.Found)->Routine, first);
    EXPECT_FALSE(FindNextMember(cursor, Lex(u"f")));
    EXPECT_EQ(cursor.Kind, KindNone);

    // Near misses for the members "f" and "abc": "ab" is a prefix, "abcd" is one character longer,
    // "Abc" differs in case alone and "g" has the length of "f". None may match, and each has to
    // leave the cursor at KindNone.
    for (const char16_t *name : {u"ab", u"abcd", u"Abc", u"g"}) {
        KScriptLookup miss;
        EXPECT_FALSE(FindMember(miss, cart, Lex(name)));
        EXPECT_EQ(miss.Kind, KindNone);
    }
    // Scope lookup through the virtual operation.
    KScriptLookup viaScope;
    EXPECT_TRUE(static_cast<KScriptContext *>(cart)->FindName(Lex(u"abc"), viaScope));
    EXPECT_EQ(viaScope.Kind, KindField);
}

TEST_F(MemberLookupTest, WalksEveryListOnceInItsOrderAndSkipsUnfinishedEnvelopes) {
    C *cart = NewClass(u"Cart");
    const KScriptLexeme x = Lex(u"x");
    C::KClassEnvelop nested;
    nested.Class = new KScriptClass(x, cart, false, false);
    nested.DeclaringClass = cart;
    cart->Classes.Add(nested);
    C::KEventEnvelop event;
    event.Event = new KScriptClass(x, cart, false, false);
    event.DeclaringClass = cart;
    cart->Events.Add(event);
    // Lies at index 1, behind the finished event. Walking down, the search meets this entry
    // without an Event first and has to pass it to reach the hit at index 0.
    cart->Events.Add(C::KEventEnvelop());  // an event still being parsed
    C::KEnumEnvelop enumeration;
    enumeration.Enum = KScriptClass::ConstructWithKind(KindEnum, x, cart, nullptr, 4, true);
    enumeration.HolderClass = enumeration.OwnerClass = cart;
    // Here the unfinished entry comes first, so the hit is at index 1 and the resumed walk has to
    // pass index 0 before it goes on to the fields.
    cart->Enums.Add(C::KEnumEnvelop());
    cart->Enums.Add(enumeration);
    AddField(cart->Fields, cart, x);
    AddField(cart->Fields, cart, Lex(u"y"));
    AddField(cart->StaticFields, cart, x);
    AddProperty(cart, x);
    AddRoutine(cart->Routines, Routine(cart, u"x"));
    // Takes slot 0, which is why the virtual "x" added next is expected at index 1.
    AddSlot(cart, Routine(cart, u"~Cart", KScriptObjRoutine::DeclareDestructor));
    AddSlot(cart, Routine(cart, u"x", KScriptObjRoutine::DeclareVirtual));
    AddRoutine(cart->StaticRoutines, Routine(cart, u"x", KScriptObjRoutine::DeclareStatic));
    // A cast operator has an empty name; the walk passes it.
    AddRoutine(cart->StaticRoutines, Routine(cart, u"", KScriptObjRoutine::DeclareCast, cart));

    KScriptLookup cursor;
    // Pairs of kind and index within that kind's own list. The row order is the order in which the
    // lists are walked, so a change to that order in the lookup has to be made here too.
    const std::vector<std::pair<int, int>> expected = {
        {KindNestedClass, 0}, {KindNestedEvent, 0}, {KindNestedEnum, 1},    {KindField, 0},       {KindStaticField, 0},
        {KindProperty, 0},    {KindMethod, 0},      {KindVirtualMethod, 1}, {KindStaticMethod, 0}};
    EXPECT_EQ(Hits(cart, x, cursor), expected);
    // A destructor is found by its name in slot 0.
    EXPECT_EQ(Hits(cart, Lex(u"~Cart"), cursor), (std::vector<std::pair<int, int>>{{KindVirtualMethod, 0}}));

    // An exhausted cursor, or a hand-started operator cursor, is no list-mode cursor.
    EXPECT_THROW(FindNextMember(cursor, x), EKUnexpectedExecutionPoint);
    // Cart does not have FlagParentsResolved here, so the lookup is in list mode and refuses this
    // cursor. The index-mode test sets up the same kind of cursor on a class with the flag, and
    // there it works.
    KScriptLookup operatorCursor;
    operatorCursor.Kind = KindOperator;
    operatorCursor.Class = cart;
    operatorCursor.Index = -1;
    EXPECT_THROW(FindNextMember(operatorCursor, x), EKUnexpectedExecutionPoint);
}

// Template parameters are searched from index 0 up, unlike the member lists, and before them. "T"
// is declared at 0 and 2 and is also a field, so the hits are parameter 0, parameter 2, then field
// 0.
TEST_F(MemberLookupTest, InstanceAnswersItsTemplateParametersUpwardsThenItsFields) {
    C *object = NewClass(u"Object");
    C *generic = new KScriptClass(Lex(u"Pair"), &root, false, true);
    root.Members.Add(generic);
    C *instance = NewClass(u"Pair");
    instance->TemplateOrigin = generic;
    const KScriptLexeme names[] = {Lex(u"T"), Lex(u"U"), Lex(u"T")};
    for (const KScriptLexeme &name : names) {
        // The generic's parameter has the name and no class; the instance's has the class and an
        // empty name. A hit therefore needs both: the name is matched in TemplateOrigin and the
        // record is taken from the instance at the same index.
        generic->TemplateParams.Add(C::KTemplateParam{0, name, nullptr, 0});
        instance->TemplateParams.Add(C::KTemplateParam{0, EmptyLexeme, object, 0});
    }
    AddField(instance->Fields, instance, Lex(u"T"));

    KScriptLookup cursor;
    EXPECT_EQ(Hits(instance, Lex(u"T"), cursor),
              (std::vector<std::pair<int, int>>{{KindTemplateParam, 0}, {KindTemplateParam, 2}, {KindField, 0}}));
    ASSERT_TRUE(FindMember(cursor, instance, Lex(u"U")));
    // Found is the instance's parameter, not the generic's. Its lexeme is the range of the class
    // bound to it, Object, and not the place where "U" is written.
    EXPECT_EQ(cursor.Found, &instance->TemplateParams[1]);
    EXPECT_EQ(MemberLookupLexeme(cursor).Begin.Pointer, object->Range().Begin.Pointer);
    // A generic's own parameters are no members.
    EXPECT_FALSE(FindMember(cursor, generic, Lex(u"T")));
}

TEST_F(MemberLookupTest, IndexModeScansTheSortedIndexUpToTheFirstGreaterName) {
    C *cart = NewClass(u"Cart");
    // Switches the lookup of this class to index mode. From here on IndexedNames has to be filled,
    // in name order, before a search can find something.
    cart->Flags |= C::FlagParentsResolved;
    // The records the index entries name, each the only entry of its list (index mode reads the
    // index and the records it names, never walks the lists).
    void *records[4] = {&AddField(cart->Fields, cart, Lex(u"a")), &AddRoutine(cart->Routines, Routine(cart, u"b")),
                        &AddRoutine(cart->StaticRoutines, Routine(cart, u"b")), &AddProperty(cart, Lex(u"c"))};
    // Runs parallel to records: entry i of the index gets kind i, and the names a, b, b, c are
    // already in sorted order.
    const int kinds[] = {KindField, KindMethod, KindStaticMethod, KindProperty};
    for (int i = 0; i < 4; ++i) {
        C::KIndexedName *entry = cart->IndexedNames.Allocate(i);
        entry->Kind = static_cast<unsigned char>(kinds[i]);
        // Position is the place in the list that Kind selects, 0 for all four. The cursor's Index
        // is the place in the sorted index instead, so the two "b" members come out as 1 and 2,
        // going up.
        entry->Position = 0;
    }
    KScriptLookup cursor;
    cursor.Kind = KindField;  // index mode ignores the kind the caller left
    EXPECT_EQ(Hits(cart, Lex(u"b"), cursor),
              (std::vector<std::pair<int, int>>{{KindMethod, 1}, {KindStaticMethod, 2}}));
    EXPECT_FALSE(FindNextMember(cursor, Lex(u"b")));  // exhausted: false again
    // In character order "bb" falls between "b" and "c", "d" behind the last entry, and "" and "A"
    // before the first. Each search also restarts a cursor that was already used up.
    for (const char16_t *miss : {u"bb", u"d", u"", u"A"}) EXPECT_TRUE(Hits(cart, Lex(miss), cursor).empty());

    // An operator cursor keeps KindOperator; the index entry tells the member's own kind.
    KScriptLookup operators;
    // Set up by hand, without FindMember: Index -1 stands before the first entry, so the first
    // FindNextMember begins at entry 0 and passes a, b and b before it stops at "c", entry 3.
    operators.Kind = KindOperator;
    operators.Class = cart;
    operators.Index = -1;
    ASSERT_TRUE(FindNextMember(operators, Lex(u"c")));
    EXPECT_EQ(operators.Kind, KindOperator);
    EXPECT_EQ(operators.Entry->Kind, KindProperty);
    EXPECT_EQ(operators.Found, records[3]);
}

// A class with many members looks them up through name indexes that follow its lists: every hit of
// every name, resumed after each, is the walk's over every entry, also after entries are appended,
// an event's entry is filled in, the destructor goes in front of the virtual routines and a list
// shrinks, which the indexes see by themselves.
TEST_F(MemberLookupTest, ManyMembersAnswerAsTheWalkOverEveryEntry) {
    C *cart = NewClass(u"Cart");
    // "ab" and "ba" have the same length and letters, and "a" is a prefix of "ab", so an index has
    // to tell names apart by their full text.
    const char16_t *const names[] = {u"a", u"b", u"ab", u"ba", u"c"};
    // An entry without a name becomes a text that no search here uses. An empty text would not do,
    // because expectWalk also searches for "" and unfinished entries would then count as hits.
    const auto nameOf = [](const UString *name) { return name != nullptr ? Text(*name) : std::u16string(u"\x1"); };
    // The list-mode walk written out: the lists in their order, each from its last entry down.
    const auto walked = [&](const std::u16string &name) {
        std::vector<std::pair<int, int>> hits;
        const auto scan = [&](int kind, int count, const auto &nameAt) {
            for (int i = count - 1; i >= 0; --i)
                if (nameOf(nameAt(i)) == name) hits.emplace_back(kind, i);
        };
        const auto named = [](const KScriptNamed *entity) { return entity != nullptr ? &entity->Name : nullptr; };
        const auto routine = [](const C::KRoutineEnvelop &entry) { return &entry.Routine->Name; };
        // The scans have to stay in the lookup's list order, since the hits are compared as
        // sequences and not as sets.
        scan(KindNestedClass, cart->Classes.Count(), [&](int i) { return named(cart->Classes[i].Class); });
        scan(KindNestedEvent, cart->Events.Count(), [&](int i) { return named(cart->Events[i].Event); });
        scan(KindNestedEnum, cart->Enums.Count(), [&](int i) { return named(cart->Enums[i].Enum); });
        scan(KindField, cart->Fields.Count(), [&](int i) { return cart->Fields[i].Declaration->Name; });
        scan(KindStaticField, cart->StaticFields.Count(),
             [&](int i) { return cart->StaticFields[i].Declaration->Name; });
        scan(KindProperty, cart->Properties.Count(), [&](int i) { return cart->Properties[i].Declaration->Name; });
        scan(KindMethod, cart->Routines.Count(), [&](int i) { return routine(cart->Routines[i]); });
        C::KRtti::KVirtualRoutines &table = cart->Rttis[0].VirtualRoutines;
        scan(KindVirtualMethod, table.Count(), [&](int i) { return routine(table[i]); });
        scan(KindStaticMethod, cart->StaticRoutines.Count(), [&](int i) { return routine(cart->StaticRoutines[i]); });
        return hits;
    };
    const auto expectWalk = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const char16_t *name : {u"a", u"b", u"ab", u"ba", u"c", u"~Cart", u"d", u""}) {
            SCOPED_TRACE(Utf8Text(UString(name)));
            // Collected here and not through Hits, whose limit of 20 is too low: with 180 members
            // and five names, each name already has 36 hits.
            std::vector<std::pair<int, int>> hits;
            KScriptLookup cursor;
            for (bool found = FindMember(cursor, cart, Lex(name)); found; found = FindNextMember(cursor, Lex(name)))
                hits.emplace_back(cursor.Kind, cursor.Index);
            EXPECT_EQ(hits, walked(name));
        }
    };
    const auto add = [&](int i) {
        // The name repeats every 5 steps and the list every 9, so 45 steps give each list each
        // name once. For example, i = 13 gives names[91 % 5], "b", and 13 % 9 = 4, a static field.
        const char16_t *name = names[(i * 7) % 5];
        switch (i % 9) {
        case 0: {
            C::KClassEnvelop nested;
            nested.Class = new KScriptClass(Lex(name), cart, false, false);
            nested.DeclaringClass = cart;
            cart->Classes.Add(nested);
            break;
        }
        case 1: {
            C::KEventEnvelop event;
            event.Event = new KScriptClass(Lex(name), cart, false, false);
            event.DeclaringClass = cart;
            cart->Events.Add(event);
            break;
        }
        case 2: {
            C::KEnumEnvelop enumeration;
            enumeration.Enum = KScriptClass::ConstructWithKind(KindEnum, Lex(name), cart, nullptr, 4, true);
            enumeration.HolderClass = enumeration.OwnerClass = cart;
            cart->Enums.Add(enumeration);
            break;
        }
        case 3:
            AddField(cart->Fields, cart, Lex(name));
            break;
        case 4:
            AddField(cart->StaticFields, cart, Lex(name));
            break;
        case 5:
            AddProperty(cart, Lex(name));
            break;
        case 6:
            AddRoutine(cart->Routines, Routine(cart, name));
            break;
        case 7:
            AddSlot(cart, Routine(cart, name, KScriptObjRoutine::DeclareVirtual));
            break;
        default:
            AddRoutine(cart->StaticRoutines, Routine(cart, name, KScriptObjRoutine::DeclareStatic));
        }
    };
    for (int i = 0; i < 180; ++i) add(i);  // 20 a list: every list long enough for its index
    expectWalk("filled");
    // Equal hits alone would not show that name indexes were in use, as a plain walk gives the
    // same answer. This checks that they exist.
    EXPECT_NE(cart->ListedNames, nullptr);

    // Adds three or four entries to each list after the indexes exist, so they have to take in the
    // new tail.
    for (int i = 180; i < 210; ++i) add(i);
    cart->Events.Add(C::KEventEnvelop());  // an event still being parsed
    expectWalk("appended");
    // Still the unfinished entry, because no event was added after it. It gets its name in place
    // while the count of the list stays the same, so the indexes cannot rely on a changed count to
    // notice it.
    C::KEventEnvelop &unfinished = cart->Events.Last();
    unfinished.Event = new KScriptClass(Lex(u"a"), cart, false, false);
    unfinished.DeclaringClass = cart;
    expectWalk("event filled in");

    C::KRtti::KVirtualRoutineEnvelop destructor;
    destructor.Routine = Routine(cart, u"~Cart", KScriptObjRoutine::DeclareDestructor);
    // Each virtual routine moves up by one: the "c" added at i = 7 goes from slot 0 to slot 1, and
    // "~Cart", without hits until now, is found in slot 0.
    cart->Rttis[0].VirtualRoutines.Insert(0, destructor);  // the slots behind it move: seen by the index itself
    expectWalk("destructor in front");

    // Three, so that the routines appended next bear other names at those places.
    for (int i = 0; i < 3; ++i) {
        // The routine is deleted first, while Last() still reaches its entry; after SetCount the
        // entry is gone from the list.
        delete cart->Routines.Last().Routine;
        cart->Routines.SetCount(cart->Routines.Count() - 1);
    }
    expectWalk("shrunk");
    // Routines went from 23 entries to 20 and now grows to 26. Places 20 to 22 held "ab", "a" and
    // "ba" and now hold "b", "c" and "ab", so an index that kept the old places would give wrong
    // hits.
    for (int i = 210; i < 260; ++i) add(i);
    expectWalk("appended after shrinking");
}

TEST_F(MemberLookupTest, LookupLexemeIsTheDeclarationOfWhatWasFound) {
    C *cart = NewClass(u"Cart");
    // Each lexeme gets a line of its own, so a range taken from the wrong declaration shows up in
    // the line as well as in the pointers.
    const KScriptLexeme field = Lex(u"count", 2), property = Lex(u"total", 3), classRange = Lex(u"Inner", 4);
    C::KField &fieldRecord = AddField(cart->Fields, cart, field);
    C::KProperty &propertyRecord = AddProperty(cart, property);
    C::KClassEnvelop nested;
    nested.Class = new KScriptClass(classRange, cart, false, false);
    nested.DeclaringClass = cart;
    C::KClassEnvelop &nestedRecord = *cart->Classes.Add(nested);
    KScriptObjRoutine *method = Routine(cart, u"Run");
    C::KRoutineEnvelop &routineRecord = AddRoutine(cart->Routines, method);
    auto *color = new KScriptEnum(Lex(u"Color", 5), &root, cart);
    root.Members.Add(color);
    KScriptEnum::KEnumPair &item = color->AddItem(Lex(u"Red", 6), 0);
    C::KEnumEnvelop enumRecord;
    enumRecord.Enum = color;

    // Found is an untyped pointer that Kind tells how to read. Namespaces, classes, enums, events
    // and enum items are passed as KScriptNamed, and the cast has to come before the conversion to
    // void *, which would otherwise keep the address of the derived object. Member kinds pass
    // their list record. KindNone and KindIndexer give the empty lexeme even though Found is set.
    const struct {
        int kind;
        void *found;
        const KScriptLexeme &range;
    } cases[] = {{KindNamespace, static_cast<KScriptNamed *>(&root), root.Range()},
                 {KindClass, static_cast<KScriptNamed *>(cart), cart->Range()},
                 {KindEnum, static_cast<KScriptNamed *>(color), color->Range()},
                 {KindEvent, static_cast<KScriptNamed *>(cart), cart->Range()},
                 {KindEnumItem, static_cast<KScriptNamed *>(&item), item.Range()},
                 {KindField, &fieldRecord, field},
                 {KindStaticField, &fieldRecord, field},
                 {KindProperty, &propertyRecord, property},
                 {KindNestedClass, &nestedRecord, classRange},
                 {KindNestedEnum, &enumRecord, color->Range()},
                 {KindMethod, &routineRecord, method->Range()},
                 {KindStaticMethod, &routineRecord, method->Range()},
                 {KindVirtualMethod, &routineRecord, method->Range()},
                 {KindNone, &routineRecord, EmptyLexeme},
                 {KindIndexer, &routineRecord, EmptyLexeme}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Filled by hand with Kind and Found alone, so the lexeme has to come from these two,
        // without a search before it.
        KScriptLookup lookup;
        lookup.Kind = c.kind;
        lookup.Found = c.found;
        const KScriptLexeme range = MemberLookupLexeme(lookup);
        EXPECT_EQ(range.Begin.Pointer, c.range.Begin.Pointer);
        EXPECT_EQ(range.Begin.Line, c.range.Begin.Line);
        EXPECT_EQ(range.End.Pointer, c.range.End.Pointer);
    }
}

}  // namespace
