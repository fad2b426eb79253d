// Inheritance by copy, the member index and the marks of runs of equal names.
#include <cstdint>
#include <iterator>
#include <tuple>

#include "HierarchyFixture.h"
#include "model/MemberLookup.h"

namespace {

using Lines = std::vector<std::u16string>;
using C = KScriptClass;

class MemberIndexTest : public HierarchyTest {
public:
    enum class M { Field, PrivateField, StaticField, Plain, Virtual, Override, Static, Operator, Nested, HidingNested };
    // One member of a class in a chain table.
    struct Member {
        const char16_t *name;
        M what;
    };

protected:
    // Makes the class an instance of the generic with one argument.
    void MakeInstance(KScriptClass *type, KScriptClass *generic) {
        type->TemplateOrigin = generic;
        C::KTemplateParam argument{};
        argument.Argument = integer;
        type->TemplateParams.Add(argument);
    }
    void AddMembers(KScriptClass *type, const std::vector<Member> &members) {
        using R = KScriptObjRoutine;
        for (const Member &member : members) {
            switch (member.what) {
            case M::Field: Field(type, member.name); break;
            case M::PrivateField: Field(type, member.name, C::AccessPrivate); break;
            case M::StaticField: Field(type, member.name, C::AccessPublic, nullptr, 0, true); break;
            case M::Plain: Method(type, member.name, {integer}); break;
            case M::Virtual: Method(type, member.name, {integer}, R::DeclareVirtual); break;
            case M::Override: Method(type, member.name, {integer}, R::DeclareOverride); break;
            case M::Static: Method(type, member.name, {string}, R::DeclareStatic); break;
            case M::Operator: Method(type, member.name, {type, type}, R::DeclareOperator); break;
            case M::Nested: Nested(type, member.name); break;
            case M::HidingNested: Nested(type, member.name, true); break;
            }
        }
    }
};

TEST_F(MemberIndexTest, CopiesParentsEntriesInFrontAndIndexesEveryNamedMemberButSlotZero) {
    KScriptClass *base = Class(u"Base");
    Field(base, u"p", C::AccessPrivate);
    Field(base, u"q");
    Field(base, u"s", C::AccessPrivate, nullptr, 0, true);
    Method(base, u"v", {}, KScriptObjRoutine::DeclareVirtual, C::AccessPrivate);
    Method(base, u"+", {base, base}, KScriptObjRoutine::DeclareOperator, C::AccessPublic, base);
    Method(base, u"Make", {}, KScriptObjRoutine::DeclareStatic);
    Method(base, u"m");
    C::KIndexer indexer;
    indexer.DeclaringClass = base;
    indexer.Access = C::AccessPrivate;
    indexer.Flags = 1;
    base->Indexers.Add(indexer);
    Index(base);

    KScriptClass *derived = Class(u"Derived", {base});
    Field(derived, u"x");
    Method(derived, u"w", {}, KScriptObjRoutine::DeclareVirtual);
    EXPECT_EQ(CountNamedMembers(*base, false), 8);
    EXPECT_EQ(CountNamedMembers(*base, true), 7);  // the operator stays with Base
    Index(derived);

    // Fields: the copies first; a private copy is no longer accessible, a private slot still is.
    ASSERT_EQ(derived->Fields.Count(), 3);
    EXPECT_EQ(derived->Fields[0].Flags, 0);
    EXPECT_EQ(derived->Fields[0].DeclaringClass(), base);
    EXPECT_EQ(derived->Fields[0].Declaration->Name, base->Fields[0].Declaration->Name);  // shared, not copied
    EXPECT_EQ(derived->Fields[1].Flags, 1);
    EXPECT_EQ(Text(*derived->Fields[2].Declaration->Name), u"x");
    EXPECT_EQ(derived->StaticFields[0].Flags, 0);
    EXPECT_EQ(derived->Indexers[0].Flags, 0);
    auto &table = derived->Rttis[0].VirtualRoutines;
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(Text(table[0].Routine->Name), u"~Derived");
    EXPECT_EQ(Text(table[1].Routine->Name), u"v");
    EXPECT_EQ(table[1].Flags, 1);
    EXPECT_EQ(table.OwnCount, 1);
    ASSERT_EQ(derived->StaticRoutines.Count(), 1);  // Make, not the operator
    EXPECT_EQ(Text(derived->StaticRoutines[0].Routine->Name), u"Make");

    EXPECT_EQ(Entries(derived), (Lines{u"Make Base 60 0", u"m Base 59 0", u"p Base 49 -", u"q Base 49 -",
                                       u"s Base 50 -", u"v Base 61 0", u"w Derived 61 0", u"x Derived 49 -"}));
    // Every record lies in Derived's own lists; a slot's record is its routine envelope.
    for (const C::KIndexedName &entry : derived->IndexedNames) {
        if (entry.Kind == KindField) {
            EXPECT_TRUE(entry.Member(*derived) >= derived->Fields.begin() && entry.Member(*derived) < derived->Fields.end());
        } else if (entry.Kind == KindVirtualMethod) {
            EXPECT_EQ(entry.Member(*derived),
                      static_cast<C::KRoutineEnvelop *>(&table[std::u16string(entry.Name(*derived)) == u"v" ? 1 : 2]));
        }
    }
    // Rows inserted later move the table with its block: the slots stay where the index points.
    for (int i = 0; i < 300; ++i) derived->Rttis.Add(C::KRtti());
    EXPECT_EQ(derived->IndexedNames[6].Member(*derived),
              static_cast<C::KRoutineEnvelop *>(&derived->Rttis[0].VirtualRoutines[2]));
    EXPECT_EQ(static_cast<C::KRoutineEnvelop *>(derived->IndexedNames[6].Member(*derived))->Routine->Name.c_str()[0],
              u'w');
}

// An entry reads its name from the member's record, for every kind and in the class's own copies
// of inherited entries alike; a record without a name reads as the empty name.
TEST_F(MemberIndexTest, EveryEntryIsNamedByItsRecord) {
    KScriptClass *base = Class(u"Base");
    Field(base, u"f");
    Field(base, u"sf", C::AccessPublic, nullptr, 0, true);
    Method(base, u"m");
    Method(base, u"v", {}, KScriptObjRoutine::DeclareVirtual);
    Method(base, u"sm", {}, KScriptObjRoutine::DeclareStatic);
    Nested(base, u"Inner");
    Event(base, u"Changed");
    Index(base);
    KScriptClass *derived = Class(u"Derived", {base});
    Method(derived, u"v", {}, KScriptObjRoutine::DeclareOverride);
    Field(derived, u"g");
    Index(derived);

    std::vector<std::u16string> names;
    for (const C::KIndexedName &entry : derived->IndexedNames) {
        std::u16string own;
        switch (entry.Kind) {
        case 49:
        case 50: own = Text(*static_cast<const C::KField *>(entry.Member(*derived))->Declaration->Name); break;
        case 55: own = Text(static_cast<const C::KClassEnvelop *>(entry.Member(*derived))->Class->Name); break;
        case 56: own = Text(static_cast<const C::KEventEnvelop *>(entry.Member(*derived))->Event->Name); break;
        default: own = Text(static_cast<const C::KRoutineEnvelop *>(entry.Member(*derived))->Routine->Name); break;
        }
        EXPECT_EQ(std::u16string(entry.Name(*derived)), own) << "kind " << int(entry.Kind);
        names.push_back(own);
    }
    EXPECT_EQ(names, (Lines{u"Changed", u"Inner", u"f", u"g", u"m", u"sf", u"sm", u"v", u"v"}));

    // A record without a name, a place outside its list and a kind that is never indexed read as no name.
    KScriptClass *bare = Class(u"Bare");
    bare->Fields.Add(C::KField());
    C::KIndexedName entry;
    entry.Kind = KindField;
    EXPECT_EQ(entry.Member(*bare), &bare->Fields[0]);
    EXPECT_TRUE(entry.Name(*bare).empty());
    entry.Position = 1;
    EXPECT_EQ(entry.Member(*bare), nullptr);
    EXPECT_TRUE(entry.Name(*bare).empty());
    entry.Kind = KindIndexer;  // an indexer: never indexed
    entry.Position = 0;
    EXPECT_EQ(entry.Member(*bare), nullptr);
    EXPECT_TRUE(entry.Name(*bare).empty());
}

// An entry names its record by its place in the indexed class's own list and reads the declaring
// class from it: the class itself for its own members (an instance's template parameter included),
// the copied record's for inherited ones (an enum's holder), the slot's routine envelope for a
// virtual routine. The lookup hands out the same record.
TEST_F(MemberIndexTest, EntriesReadRecordAndDeclaringClassThroughTheIndexedClass) {
    auto *generic = new KScriptClass(Lex(u"Box"), &root, false, true);
    root.AddChild(generic);
    generic->TemplateParams.Add({0, Lex(u"T"), nullptr, 0});
    KScriptClass *base = Class(u"Base");
    Field(base, u"f");
    Method(base, u"v", {}, KScriptObjRoutine::DeclareVirtual);
    Nested(base, u"N");
    C::KEnumEnvelop color;
    color.Enum = KScriptClass::ConstructWithKind(KindEnum, Lex(u"E"), base, nullptr, 4, true);
    color.HolderClass = color.OwnerClass = base;
    color.Access = C::AccessPublic;
    base->Enums.Add(color);
    Index(base);

    KScriptClass *instance = Class(u"Box", {base});
    instance->TemplateOrigin = generic;
    C::KTemplateParam argument{};
    argument.Argument = integer;
    instance->TemplateParams.Add(argument);
    Method(instance, u"m");
    Method(instance, u"v", {}, KScriptObjRoutine::DeclareOverride);
    Index(instance);

    auto &table = instance->Rttis[0].VirtualRoutines;
    const std::vector<std::tuple<std::u16string, int, const KScriptClass *, const void *>> expected = {
        {u"E", KindNestedEnum, base, &instance->Enums[0]},
        {u"N", KindNestedClass, base, &instance->Classes[0]},
        {u"T", KindTemplateParam, instance, &instance->TemplateParams[0]},
        {u"f", KindField, base, &instance->Fields[0]},
        {u"m", KindMethod, instance, &instance->Routines[0]},
        {u"v", KindVirtualMethod, instance, static_cast<C::KRoutineEnvelop *>(&table[2])},
        {u"v", KindVirtualMethod, base, static_cast<C::KRoutineEnvelop *>(&table[1])},
    };
    ASSERT_EQ(instance->IndexedNames.Count(), int(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        const C::KIndexedName &entry = instance->IndexedNames[int(k)];
        const auto &[name, kind, declaring, record] = expected[k];
        EXPECT_EQ(std::u16string(entry.Name(*instance)), name) << "entry " << k;
        EXPECT_EQ(int(entry.Kind), kind) << "entry " << k;
        EXPECT_EQ(entry.DeclaringClass(*instance), declaring) << "entry " << k;
        EXPECT_EQ(entry.Member(*instance), record) << "entry " << k;
        KScriptLookup lookup;
        ASSERT_TRUE(FindMember(lookup, instance, Lex(name.c_str()))) << "entry " << k;
        if (k == expected.size() - 1) {
            ASSERT_TRUE(FindNextMember(lookup, Lex(name.c_str())));
        }
        EXPECT_EQ(lookup.Found, record) << "entry " << k;
        EXPECT_EQ(lookup.Entry, &entry) << "entry " << k;
    }
    // The parent's index names the parent's own records.
    EXPECT_EQ(base->IndexedNames[0].Member(*base), &base->Enums[0]);
    EXPECT_EQ(base->IndexedNames[0].DeclaringClass(*base), base);
}

TEST_F(MemberIndexTest, RunsOfEqualNamesAreOrderedAndMarked) {
    struct Case {
        const char *what;
        KScriptClass *indexed;
        Lines expected;
    };
    std::vector<Case> cases;
    {
        KScriptClass *base = Class(u"Base");
        Method(base, u"x");
        KScriptClass *derived = Class(u"Derived", {base});
        Field(derived, u"x");
        cases.push_back({"inherited routine, own field", derived, {u"x Base 59 -1", u"x Derived 49 -"}});
    }
    {
        KScriptClass *base = Class(u"Base");
        Field(base, u"x");
        KScriptClass *derived = Class(u"Derived", {base});
        Field(derived, u"x");
        cases.push_back({"two fields", derived, {u"x Derived 49 -", u"x Base 49 -"}});
    }
    {
        KScriptClass *left = Class(u"Left");
        Method(left, u"g");
        KScriptClass *right = Class(u"Right");
        Method(right, u"g");
        cases.push_back({"one name from two parents", Class(u"Both", {left, right}), {u"g Left 59 -1", u"g Right 59 -1"}});
    }
    {
        KScriptClass *top = Class(u"Top");
        Method(top, u"h");
        KScriptClass *left = Class(u"Left", {top});
        KScriptClass *right = Class(u"Right", {top});
        Index(top);
        Index(left);
        Index(right);
        cases.push_back({"one routine by two paths", Class(u"Both", {left, right}), {u"h Top 59 -1", u"h Top 59 -1"}});
    }
    {
        KScriptClass *base = Class(u"Base");
        Method(base, u"k", {integer});
        Method(base, u"k", {string});
        cases.push_back({"inherited overloads", Class(u"Derived", {base}), {u"k Base 59 0", u"k Base 59 0"}});
    }
    {
        KScriptClass *base = Class(u"Base");
        Nested(base, u"N");
        KScriptClass *derived = Class(u"Derived", {base});
        Nested(derived, u"N");
        cases.push_back({"nested classes", derived, {u"N Derived 55 0", u"N Base 55 Derived"}});
    }
    {
        // Generic declarations have no serial: the hiding class is named all the same.
        KScriptClass *base = Class(u"Base");
        Nested(base, u"N");
        KScriptClass *derived = Class(u"Derived", {base});
        Nested(derived, u"N");
        base->Serial = derived->Serial = -1;
        cases.push_back(
            {"nested classes of classes without serial", derived, {u"N Derived 55 0", u"N Base 55 Derived"}});
    }
    {
        KScriptClass *base = Class(u"Base");
        Method(base, u"f", {integer}, KScriptObjRoutine::DeclareVirtual);
        KScriptClass *derived = Class(u"Derived", {base});
        Method(derived, u"f", {integer}, KScriptObjRoutine::DeclareOverride);
        Index(base);
        Index(derived);
        EXPECT_EQ(Entries(derived), (Lines{u"f Derived 61 0", u"f Base 61 Derived"}));
        cases.push_back(
            {"an override one generation down", Class(u"Grandchild", {derived}), {u"f Derived 61 0", u"f Base 61 Derived"}});
    }
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (C::KRtti &row : c.indexed->Rttis) {
            auto *parent = static_cast<KScriptClass *>(row.Parent);
            if ((parent->Flags & C::FlagParentsResolved) == 0) Index(parent);
        }
        Index(c.indexed);
        EXPECT_EQ(Entries(c.indexed), c.expected);
    }
}

TEST_F(MemberIndexTest, AClassNestedInItsParentDoesNotHideItselfWithItsConstructor) {
    KScriptClass *expr = Class(u"Expr");
    KScriptClass *num = Nested(expr, u"Num");
    SetParents(num, {expr});
    AddSlot(num, NewRoutine(Lex(u"Num"), nullptr, KScriptObjRoutine::DeclareImplicitDestructor, num, nullptr));
    Method(expr, u"Expr", {}, KScriptObjRoutine::DeclareImplicitConstructor);
    Method(num, u"Num", {}, KScriptObjRoutine::DeclareImplicitConstructor);
    Index(expr);
    Index(num);
    EXPECT_EQ(Entries(num), (Lines{u"Expr Expr 59 0", u"Num Num 59 0", u"Num Expr 55 0"}));

    // A class with a nested class of its own name and its constructor: two own entries, no mark.
    KScriptClass *same = Class(u"Same");
    Method(same, u"Same", {}, KScriptObjRoutine::DeclareImplicitConstructor);
    Nested(same, u"Same");
    Index(same);
    EXPECT_EQ(Entries(same), (Lines{u"Same Same 55 0", u"Same Same 59 0"}));
}

TEST_F(MemberIndexTest, TiesFollowCreationOrderAndANamelessCastSortsFirst) {
    KScriptClass *right = Class(u"Right");  // created first: the lower serial
    KScriptClass *left = Class(u"Left");
    KScriptObjRoutine *first = Method(left, u"k", {integer});
    KScriptObjRoutine *second = Method(left, u"k", {string});
    Method(right, u"k", {integer});
    // Reverse Left's list, so that list order and creation order differ.
    std::swap(left->Routines[0].Routine, left->Routines[1].Routine);
    Method(left, u"", {left}, KScriptObjRoutine::DeclareCast, C::AccessPublic, integer);
    Index(left);
    ASSERT_EQ(left->IndexedNames.Count(), 3);
    EXPECT_TRUE(left->IndexedNames[0].Name(*left).empty());
    EXPECT_EQ(static_cast<C::KRoutineEnvelop *>(left->IndexedNames[1].Member(*left))->Routine, first);
    EXPECT_EQ(static_cast<C::KRoutineEnvelop *>(left->IndexedNames[2].Member(*left))->Routine, second);

    Index(right);
    KScriptClass *both = Class(u"Both", {left, right});
    Index(both);
    EXPECT_EQ(Entries(both), (Lines{u"k Right 59 -1", u"k Left 59 -1", u"k Left 59 -1"}));
}

TEST_F(MemberIndexTest, ASixteenBitListThatCannotTakeItsInheritedEntriesChangesNothing) {
    KScriptClass *base = Class(u"Base");
    base->Events.SetCount(65535);  // entries still without their event
    KScriptClass *derived = Class(u"Derived", {base});
    Event(derived, u"Changed");
    Field(derived, u"x");
    EXPECT_THROW(BuildIndexedNames(derived->IndexedNames, *derived), EKListError);
    EXPECT_EQ(derived->Events.Count(), 1);
    EXPECT_EQ(derived->Fields.Count(), 1);
    EXPECT_EQ(derived->IndexedNames.Count(), 0);

    // Without its destructor slot a class cannot be indexed.
    KScriptClass *bare = new KScriptClass(Lex(u"Bare"), &root, false, false);
    root.AddChild(bare);
    EXPECT_THROW(BuildIndexedNames(bare->IndexedNames, *bare), EKUnexpectedExecutionPoint);
}

}  // namespace

namespace {

// One sorted index as comparable rows: record, name, declaring class, kind and the record's mark.
using IndexRow = std::tuple<const void *, std::u16string, const KScriptClass *, int, int32_t>;

bool HasMark(int kind) { return kind != KindField && kind != KindStaticField && kind != KindProperty; }

std::vector<IndexRow> Rows(const KScriptClass *type) {
    std::vector<IndexRow> rows;
    for (const C::KIndexedName &entry : type->IndexedNames)
        rows.emplace_back(entry.Member(*type), std::u16string(entry.Name(*type)), entry.DeclaringClass(*type), entry.Kind,
                          HasMark(entry.Kind) ? *static_cast<const int32_t *>(entry.Member(*type)) : 0);
    return rows;
}

// A sorted index records its runs of one name: the first entry says so, every other one whether it
// is named as the entry before it.
void ExpectRunsRecorded(const KScriptClass *type, int hierarchy) {
    const C::KIndexedNames &index = type->IndexedNames;
    if (index.Count() == 0) return;
    EXPECT_EQ(index[0].SameNameAsPrevious, C::KIndexedName::SortedWithRuns) << "hierarchy " << hierarchy;
    for (int k = 1; k < index.Count(); ++k)
        EXPECT_EQ(index[k].SameNameAsPrevious, index[k].Name(*type) == index[k - 1].Name(*type) ? 1 : 0)
            << "hierarchy " << hierarchy << ", class " << type->Serial << ", entry " << k;
}

// The runs of a class's inherited entries as its parent's index records them: for each, whether it
// is named as the inherited entry before it.
void ExpectInheritedRunsFollowTheNames(KScriptClass *type, int hierarchy) {
    std::vector<int> order;
    std::vector<char> runs;
    ASSERT_TRUE(InheritedIndexOrder(type->IndexedNames, *type, order, &runs)) << "hierarchy " << hierarchy;
    ASSERT_EQ(runs.size(), order.size()) << "hierarchy " << hierarchy;
    for (size_t k = 0; k < order.size(); ++k) {
        const bool same =
            k > 0 && type->IndexedNames[order[k]].Name(*type) == type->IndexedNames[order[k - 1]].Name(*type);
        EXPECT_EQ(runs[k], same ? 1 : 0) << "hierarchy " << hierarchy << ", entry " << k;
    }
}

// Every stored part of each index entry.
using RawEntry = std::tuple<uint32_t, int, int, int, int>;
std::vector<RawEntry> RawEntries(const KScriptClass *type) {
    std::vector<RawEntry> entries;
    for (const C::KIndexedName &entry : type->IndexedNames)
        entries.emplace_back(entry.Position, entry.Kind, entry.SameNameAsPrevious, entry.Inherited, entry.Reuse);
    return entries;
}

// Builds the class's index, sorts it by exchanges, in full and from the parent's index from the same
// start and expects one result (the last two alike in every stored part); the sort from the parent
// that does not answer leaves the index and the marks as they were. Then the class is indexed, as
// the class walker leaves it. Whether the sort from the parent answered.
bool ExpectBothSortsAgreeOnBuiltIndex(KScriptClass *type, int hierarchy) {
    const std::vector<C::KIndexedName> unsorted(type->IndexedNames.begin(), type->IndexedNames.end());
    std::vector<int32_t> marks;
    for (const C::KIndexedName &entry : unsorted)
        marks.push_back(HasMark(entry.Kind) ? *static_cast<int32_t *>(entry.Member(*type)) : 0);
    auto restore = [&] {
        for (size_t k = 0; k < unsorted.size(); ++k) {
            type->IndexedNames[int(k)] = unsorted[k];
            if (HasMark(unsorted[k].Kind)) *static_cast<int32_t *>(unsorted[k].Member(*type)) = marks[k];
        }
    };
    SortIndexedNamesByExchange(type->IndexedNames, *type);
    ExpectRunsRecorded(type, hierarchy);
    const std::vector<IndexRow> expected = Rows(type);
    restore();
    SortIndexedNamesInFull(type->IndexedNames, *type);
    EXPECT_EQ(Rows(type), expected) << "hierarchy " << hierarchy << ", class " << type->Serial;
    const std::vector<RawEntry> inFull = RawEntries(type);
    restore();
    const std::vector<IndexRow> before = Rows(type);
    const std::vector<RawEntry> unsortedEntries = RawEntries(type);
    const bool fromParent = SortIndexedNamesFromParent(type->IndexedNames, *type);
    if (fromParent) {
        EXPECT_EQ(Rows(type), expected) << "hierarchy " << hierarchy << ", class " << type->Serial;
        EXPECT_EQ(RawEntries(type), inFull) << "hierarchy " << hierarchy << ", class " << type->Serial;
    } else {
        EXPECT_EQ(Rows(type), before) << "hierarchy " << hierarchy << ", class " << type->Serial;
        EXPECT_EQ(RawEntries(type), unsortedEntries) << "hierarchy " << hierarchy << ", class " << type->Serial;
    }
    restore();
    SortIndexedNames(type->IndexedNames, *type);
    EXPECT_EQ(RawEntries(type), inFull) << "hierarchy " << hierarchy << ", class " << type->Serial;
    type->Flags |= KScriptClass::FlagParentsResolved;
    return fromParent;
}

bool ExpectBothSortsAgree(KScriptClass *type, int hierarchy) {
    BuildIndexedNames(type->IndexedNames, *type);
    return ExpectBothSortsAgreeOnBuiltIndex(type, hierarchy);
}

// The parent's index entries that a class inherits: all but template parameters and operators.
std::vector<const C::KIndexedName *> InheritedEntries(const KScriptClass *parent) {
    std::vector<const C::KIndexedName *> entries;
    for (const C::KIndexedName &entry : parent->IndexedNames) {
        if (entry.Kind == KindTemplateParam) continue;
        if (entry.Kind == KindStaticMethod &&
            (static_cast<const C::KRoutineEnvelop *>(entry.Member(*parent))->Routine->Flags &
             KScriptObjRoutine::FlagOperator) != 0)
            continue;
        entries.push_back(&entry);
    }
    return entries;
}

// Every hit of a lookup of `name` in an indexed class: the index entries of that name, in order.
std::vector<const void *> ScannedHits(const KScriptClass *type, const char16_t *name) {
    std::vector<const void *> hits;
    for (const C::KIndexedName &entry : type->IndexedNames)
        if (std::u16string(entry.Name(*type)) == name) hits.push_back(entry.Member(*type));
    return hits;
}

}  // namespace

// Random hierarchies with duplicate names, hiding, overloads, overrides and several parents: the
// index sorted by its fast path equals the pairwise exchange sort, marks included, and the member
// lookup of an indexed class finds what a scan of the index finds, in the same order.
TEST_F(MemberIndexTest, FastSortAndLookupAnswerAsTheScansOnRandomHierarchies) {
    const char16_t *const names[] = {u"a", u"b", u"ab", u"B", u"ба"};
    const char16_t *const classNames[] = {u"K0", u"K1", u"K2", u"K3", u"K4", u"K5"};
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    using R = KScriptObjRoutine;
    for (int hierarchy = 0; hierarchy < 150; ++hierarchy) {
        std::vector<KScriptClass *> classes;
        for (const char16_t *className : classNames) {
            KScriptClass *parent = classes.empty() || next(4) == 0 ? nullptr : classes[next(uint32_t(classes.size()))];
            KScriptClass *second = parent != nullptr && next(3) == 0 ? classes[next(uint32_t(classes.size()))] : nullptr;
            KScriptClass *type = parent == nullptr   ? Class(className)
                                 : second == nullptr || second == parent ? Class(className, {parent})
                                                                         : Class(className, {parent, second});
            for (uint32_t members = next(7); members > 0; --members) {
                const char16_t *name = names[next(uint32_t(std::size(names)))];
                KScriptClass *parameter = next(2) == 0 ? integer : string;
                switch (next(6)) {
                case 0:
                    Field(type, name);
                    break;
                case 1:
                    Method(type, name, {parameter}, R::DeclareVirtual);
                    break;
                case 2:
                    Method(type, name, {parameter}, R::DeclareStatic);
                    break;
                case 3:
                    Nested(type, name);
                    break;
                default:
                    Method(type, name, {parameter});
                }
            }
            ExpectBothSortsAgree(type, hierarchy);
            ExpectRunsRecorded(type, hierarchy);
            for (const char16_t *name : names) {
                std::vector<const void *> found;
                KScriptLookup lookup;
                for (bool hit = FindMember(lookup, type, Lex(name)); hit; hit = FindNextMember(lookup, Lex(name)))
                    found.push_back(lookup.Entry->Member(*type));
                EXPECT_EQ(found, ScannedHits(type, name)) << "hierarchy " << hierarchy;
            }
            classes.push_back(type);
        }
    }
}

namespace {

using M = MemberIndexTest::M;
using Member = MemberIndexTest::Member;
// One class of a chain: its members, and whether it is an instance of a generic with parameter T.
struct ChainClass {
    std::vector<Member> members;
    bool instance = false;
};

}  // namespace

// Chains of single inheritance sort each class's index from its parent's finished index: the copies
// of the parent's entries are found in the parent's order, every inherited entry once, and the index
// and marks equal the pairwise exchange sort, along chains with duplicate names, hiding, overloads,
// overrides, operators (not inherited) and generic instances (whose parameters are not inherited).
TEST_F(MemberIndexTest, ChainsSortFromTheParentsIndexAsTheExchangeSortDoes) {
    auto *generic = new KScriptClass(Lex(u"G"), &root, false, true);
    root.AddChild(generic);
    generic->TemplateParams.Add({0, Lex(u"T"), nullptr, 0});
    const std::vector<std::vector<ChainClass>> chains = {
        // An overridden virtual routine and a new field in every class.
        {{{{u"Step", M::Virtual}, {u"a", M::Field}}},
         {{{u"Step", M::Override}, {u"b", M::Field}}},
         {{{u"Step", M::Override}, {u"c", M::Field}, {u"Own", M::Plain}}},
         {{{u"Step", M::Override}, {u"Own", M::Plain}}}},
        // Duplicates and hiding: a field hidden by a field, a routine by a nested class, overloads.
        {{{{u"x", M::Field}, {u"f", M::Plain}, {u"f", M::Plain}, {u"s", M::StaticField}}},
         {{{u"x", M::Field}, {u"f", M::HidingNested}, {u"g", M::Static}}},
         {{{u"g", M::Static}, {u"x", M::Plain}, {u"ба", M::Field}, {u"B", M::Plain}}},
         {{{u"f", M::Plain}, {u"g", M::Field}}}},
        // Operators stay in their class; a generic instance's parameter T hides and is hidden.
        {{{{u"op", M::Operator}, {u"T", M::Plain}, {u"v", M::Virtual}}},
         {{{u"op", M::Operator}, {u"T", M::Field}}, true},
         {{{u"T", M::Plain}, {u"v", M::Override}}, true},
         {{{u"T", M::Nested}, {u"op", M::Static}}}},
        // A class with no members of its own between others, and one that hides everything.
        {{{{u"a", M::Plain}, {u"b", M::Virtual}, {u"c", M::Nested}}},
         {},
         {{{u"a", M::HidingNested}, {u"b", M::Field}, {u"c", M::Field}}},
         {}}};
    int number = 0;
    for (size_t chain = 0; chain < chains.size(); ++chain) {
        KScriptClass *parent = nullptr;
        for (const ChainClass &shape : chains[chain]) {
            const std::u16string name = u"K" + Text(UString(number++));
            KScriptClass *type = parent == nullptr ? Class(name.c_str()) : Class(name.c_str(), {parent});
            if (shape.instance) MakeInstance(type, generic);
            AddMembers(type, shape.members);
            BuildIndexedNames(type->IndexedNames, *type);
            std::vector<int> order;
            if (parent == nullptr) {
                EXPECT_FALSE(InheritedIndexOrder(type->IndexedNames, *type, order));
            } else {
                ASSERT_TRUE(InheritedIndexOrder(type->IndexedNames, *type, order)) << "chain " << chain;
                const std::vector<const C::KIndexedName *> inherited = InheritedEntries(parent);
                ASSERT_EQ(order.size(), inherited.size()) << "chain " << chain;
                for (size_t k = 0; k < order.size(); ++k) {
                    const C::KIndexedName &copy = type->IndexedNames[order[k]];
                    EXPECT_EQ(std::u16string(copy.Name(*type)), std::u16string(inherited[k]->Name(*parent)))
                        << "chain " << chain << ", entry " << k;
                    EXPECT_EQ(copy.Kind, inherited[k]->Kind);
                    EXPECT_EQ(copy.DeclaringClass(*type), inherited[k]->DeclaringClass(*parent));
                }
                ExpectInheritedRunsFollowTheNames(type, int(chain));
            }
            ExpectBothSortsAgreeOnBuiltIndex(type, int(chain));
            ExpectRunsRecorded(type, int(chain));
            parent = type;
        }
    }
}

// Along chains the index is sorted from the parent's sorted index wherever that index is in the one
// order the rules give and long enough (the first class of every chain has 32 more fields): runs
// whose keys the parent kept are taken over, the rest placed by comparing.
// Each class's index equals the full sort's and the exchange sort's, marks included; the sort from
// the parent answers exactly where expected ('+'): not for the first class, not for a class whose own
// entries include a pair without order (the exchanges decide), nor for its child, whose parent's
// index is then not in one order, nor for a class with two parents.
TEST_F(MemberIndexTest, ChainsTakeOverTheParentsRunsAsTheFullSortDoes) {
    auto *generic = new KScriptClass(Lex(u"G"), &root, false, true);
    root.AddChild(generic);
    generic->TemplateParams.Add({0, Lex(u"T"), nullptr, 0});
    struct Chain {
        const char *what;
        std::vector<ChainClass> classes;
        const char *answers;
        bool secondParent = false;  // the last class also derives from a class of its own
    };
    using V = std::vector<Member>;
    const V stepping = {{u"Step", M::Override}, {u"a", M::Field}, {u"Own", M::Plain}, {u"ctor", M::Plain}};
    const std::vector<Chain> chains = {
        {"overrides, a hidden field, a routine hidden in every class",
         {{{{u"Step", M::Virtual}, {u"a", M::Field}, {u"Own", M::Plain}, {u"ctor", M::Plain}}},
          {stepping}, {stepping}, {stepping}, {stepping}, {stepping}, {stepping}},
         "-++++++"},
        {"overloads, private fields, statics and operators",
         {{{{u"f", M::Plain}, {u"f", M::Plain}, {u"p", M::PrivateField}, {u"g", M::Static}, {u"op", M::Operator}}},
          {{{u"f", M::Plain}, {u"p", M::PrivateField}, {u"op", M::Operator}, {u"h", M::Static}}},
          {{{u"g", M::Static}, {u"q", M::Field}}},
          {},
          {{{u"f", M::HidingNested}, {u"p", M::Plain}}},
          {{{u"f", M::Plain}, {u"g", M::Static}}}},
         "-+++++"},
        {"a pair without order in one class",
         {{{{u"x", M::Plain}}},
          {{{u"y", M::Field}}},
          {{{u"x", M::Nested}, {u"x", M::Nested}}},
          {{{u"z", M::Field}}},
          {{{u"x", M::Plain}}}},
         "-+---"},
        {"generic instances along the chain",
         {{{{u"T", M::Plain}, {u"v", M::Virtual}}},
          {{{u"v", M::Override}, {u"w", M::Field}}, true},
          {{{u"T", M::Field}, {u"v", M::Override}}},
          {{{u"U", M::Plain}}, true},
          {{{u"w", M::Plain}, {u"T", M::Static}}},
          {{{u"T", M::Plain}}, true}},
         "-++++-"},
        {"a class with two parents",
         {{{{u"a", M::Plain}, {u"b", M::Virtual}}}, {{{u"b", M::Override}}}, {{{u"a", M::Field}}}, {}},
         "-+-+", true},
    };
    int number = 0;
    for (size_t chain = 0; chain < chains.size(); ++chain) {
        const Chain &table = chains[chain];
        ASSERT_EQ(std::string(table.answers).size(), table.classes.size()) << table.what;
        KScriptClass *parent = nullptr;
        for (size_t k = 0; k < table.classes.size(); ++k) {
            const ChainClass &shape = table.classes[k];
            const std::u16string name = u"C" + Text(UString(number++));
            KScriptClass *type = nullptr;
            if (parent == nullptr) {
                type = Class(name.c_str());
            } else if (table.secondParent && k + 2 == table.classes.size()) {
                KScriptClass *other = Class((name + u"x").c_str());
                Field(other, u"a");
                Index(other);
                type = Class(name.c_str(), {parent, other});
            } else {
                type = Class(name.c_str(), {parent});
            }
            if (k == 0) {
                static const std::vector<std::u16string> fillers = [] {
                    std::vector<std::u16string> names;
                    for (int n = 0; n < 32; ++n) names.push_back(u"filler" + Text(UString(n)));
                    return names;
                }();
                for (const std::u16string &filler : fillers) Field(type, filler.c_str());
            }
            if (shape.instance) MakeInstance(type, generic);
            AddMembers(type, shape.members);
            const bool answered = ExpectBothSortsAgree(type, int(chain));
            EXPECT_EQ(answered, table.answers[k] == '+') << table.what << ", class " << k;
            ExpectRunsRecorded(type, int(chain));
            parent = type;
        }
    }
}

// The parent's index is followed only where it describes the class: with two parents, or a parent
// whose index is not built, the class is sorted without it; a parent that gained members after its
// index was built still gives the exchange sort's result.
// Two parents that share a serial leave the entries of one name and rank that they declare
// unordered, and only those: the fast sort answers as the exchange sort whether the shared serial
// meets such a pair or only entries of other names.
TEST_F(MemberIndexTest, ParentsSharingASerialAreSortedAsTheExchangeSortDoes) {
    const std::vector<std::pair<std::vector<const char16_t *>, std::vector<const char16_t *>>> cases = {
        {{u"a", u"c"}, {u"b", u"d"}},  // no name in common
        {{u"a", u"b"}, {u"b", u"c"}},  // b from both: an unordered pair
        {{u"x"}, {u"x", u"y"}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        KScriptClass *left = Class(u"Left");
        KScriptClass *right = Class(u"Right");
        right->Serial = left->Serial;
        for (const char16_t *name : cases[k].first) Method(left, name, {integer});
        for (const char16_t *name : cases[k].second) Method(right, name, {string});
        Index(left);
        Index(right);
        KScriptClass *both = Class(u"Both", {left, right});
        Method(both, u"own");
        ExpectBothSortsAgree(both, int(k));
        ExpectRunsRecorded(both, int(k));
    }
}

TEST_F(MemberIndexTest, AParentsIndexThatDoesNotDescribeTheClassIsNotTrusted) {
    KScriptClass *left = Class(u"Left");
    Field(left, u"a");
    Method(left, u"m", {integer});
    ExpectBothSortsAgree(left, 0);
    KScriptClass *right = Class(u"Right");
    Field(right, u"a");
    ExpectBothSortsAgree(right, 0);
    std::vector<int> order;

    KScriptClass *both = Class(u"Both", {left, right});
    BuildIndexedNames(both->IndexedNames, *both);
    EXPECT_FALSE(InheritedIndexOrder(both->IndexedNames, *both, order));
    ExpectBothSortsAgreeOnBuiltIndex(both, 1);

    KScriptClass *unindexed = Class(u"Unindexed");
    Field(unindexed, u"z");
    KScriptClass *child = Class(u"Child", {unindexed});
    BuildIndexedNames(unindexed->IndexedNames, *unindexed);  // built, not yet sorted
    BuildIndexedNames(child->IndexedNames, *child);
    EXPECT_FALSE(InheritedIndexOrder(child->IndexedNames, *child, order));

    // A parent's index that does not say it is sorted with its runs recorded gives the order, not the
    // runs; the class is sorted comparing names, as the exchange sort does.
    KScriptClass *plain = Class(u"Plain", {right});
    Field(plain, u"a");
    BuildIndexedNames(plain->IndexedNames, *plain);
    right->IndexedNames[0].SameNameAsPrevious = 0;
    std::vector<char> runs{1};
    EXPECT_TRUE(InheritedIndexOrder(plain->IndexedNames, *plain, order, &runs));
    EXPECT_EQ(order.size(), 1u);
    EXPECT_TRUE(runs.empty());
    ExpectBothSortsAgreeOnBuiltIndex(plain, 3);
    ExpectRunsRecorded(plain, 3);

    // Members added after Left's index was built: no entry of Left's index names them, and the
    // lists they went to may have moved.
    Field(left, u"late");
    Method(left, u"a", {string});
    KScriptClass *late = Class(u"Late", {left});
    Field(late, u"b");
    BuildIndexedNames(late->IndexedNames, *late);
    ExpectBothSortsAgreeOnBuiltIndex(late, 2);
}
