#include "model/MemberLookup.h"

#include <algorithm>

#include "model/ListedNames.h"
#include "model/MemberIndex.h"
#include "model/Routine.h"

// A cast operator's name is empty, so the first unit is read from the NUL-terminated text, never
// through a bounds test.
bool MemberNameMatches(const UString &name, const KScriptLexeme &lexeme) noexcept {
    const char16_t *first = lexeme.Begin.Pointer;
    if (first != nullptr && lexeme.End.Pointer > first && name.c_str()[0] != *first) return false;
    return TextEqualsLexeme(name, lexeme);
}

namespace {
using Lookup = KScriptLookup;

bool LexemeTextsEqual(const KScriptLexeme &a, const KScriptLexeme &b) noexcept {
    auto last = [](const KScriptLexeme &range) {
        return range.Begin.Pointer != nullptr && range.End.Pointer > range.Begin.Pointer ? range.End.Pointer
                                                                                         : range.Begin.Pointer;
    };
    return RangesEqual(a.Begin.Pointer, last(a), b.Begin.Pointer, last(b));
}

// Entry `index` of a list that a cursor walks; an index outside the list is the list's index error
// (a 16-bit list must not see the index wrap).
template <class List> auto &EntryAt(List &list, int index) {
    if (index < 0 || index >= int(list.Count())) KListDetail::ThrowIndexError(index, list.Count());
    return list.Items()[index];
}

// The last entry of `list` from `from` down whose member is named `name`, or -1: the walk of list
// mode. `nameOf` gives an entry's name, null for an entry that holds no member yet.
template <class List, class NameOf>
int LastNamedFrom(List &list, int from, const KScriptLexeme &name, NameOf nameOf) {
    for (; from >= 0; --from) {
        const UString *entryName = nameOf(EntryAt(list, from));
        if (entryName != nullptr && MemberNameMatches(*entryName, name)) return from;
    }
    return -1;
}

// A member list as its name index reads it (NameIndex.h).
template <class List, class NameOf> struct KMemberListNames : KFollowedList<List> {
    NameOf nameOf;
    template <class Visit> bool NamesOf(int position, Visit visit) const {
        const UString *name = nameOf(this->list.Items()[position]);
        if (name == nullptr) return false;
        visit(NameText(*name));
        return true;
    }
};

KListedNames &ListedNamesOf(KScriptClass &owner) {
    if (owner.ListedNames == nullptr) owner.ListedNames = std::make_unique<KListedNames>();
    return *owner.ListedNames;
}

// The list-mode walk over `list` from the cursor's index down; a long list answers from its index
// in the class's list-mode record (`indexOf`). On a hit the cursor stays at it, else its index is -1.
template <class List, class NameOf>
bool WalkDown(Lookup &cursor, List &list, KNameIndex KListedNames::*indexOf, const KScriptLexeme &name,
              NameOf nameOf) {
    if (cursor.Index >= 0) EntryAt(list, cursor.Index);  // an index outside the list is the list's error
    const auto walk = [&] { return LastNamedFrom(list, cursor.Index, name, nameOf); };
    const int hit = FromIndexOrWalk(
        int(list.Count()),
        [&] {
            const KMemberListNames<List, NameOf> names{{list}, nameOf};
            return (ListedNamesOf(*cursor.Class).*indexOf).LastAtOrBefore(names, NameText(name), cursor.Index);
        },
        walk);
    cursor.Index = hit;
    if (hit < 0) return false;
    cursor.Found = &list.Items()[hit];
    return true;
}

// The first position from `first` up whose parameter of the instance's generic is named like
// `name`, or -1. An instance gets its arguments after it is made (and a class copied into one gets
// none), so only the positions with both a parameter and an argument are compared.
int FindTemplateParam(const KScriptClass &instance, int first, const KScriptLexeme &name) {
    const KScriptClass::KTemplateParams &params = instance.TemplateOrigin->TemplateParams;
    const int count = std::min(params.Count(), instance.TemplateParams.Count());
    for (int i = first < 0 ? 0 : first; i < count; ++i)
        if (LexemeTextsEqual(params.Items()[i].Name, name)) return i;
    return -1;
}

// The template parameters of an instance, from the cursor's index up: the names are the origin's,
// the found record the instance's own entry at the same position.
bool WalkTemplateParams(Lookup &cursor, KScriptClass &instance, const KScriptLexeme &name) {
    const int hit = FindTemplateParam(instance, cursor.Index, name);
    if (hit < 0) return false;
    cursor.Index = hit;
    cursor.Found = &instance.TemplateParams.Items()[hit];
    return true;
}

const UString *RoutineName(const KScriptClass::KRoutineEnvelop &entry) {
    return entry.Routine != nullptr ? &entry.Routine->Name : nullptr;
}

const UString *NamedName(const KScriptNamed *named) { return named != nullptr ? &named->Name : nullptr; }

const UString *FieldName(const KScriptClass::KField &entry) { return entry.Declaration->Name; }

// One step of list mode: the list of the cursor's kind, from the cursor's index.
bool WalkListStep(Lookup &cursor, const KScriptLexeme &name) {
    KScriptClass &owner = *cursor.Class;
    using C = KScriptClass;
    using N = KListedNames;
    switch (cursor.Kind) {
    case KindNestedClass:
        return WalkDown(cursor, owner.Classes, &N::Classes, name,
                        [](const C::KClassEnvelop &e) { return NamedName(e.Class); });
    case KindNestedEvent:
        return WalkDown(cursor, owner.Events, &N::Events, name,
                        [](const C::KEventEnvelop &e) { return NamedName(e.Event); });
    case KindNestedEnum:
        return WalkDown(cursor, owner.Enums, &N::Enums, name,
                        [](const C::KEnumEnvelop &e) { return NamedName(e.Enum); });
    case KindTemplateParam:
        return owner.TemplateOrigin != nullptr && WalkTemplateParams(cursor, owner, name);
    case KindField:
        return WalkDown(cursor, owner.Fields, &N::Fields, name, FieldName);
    case KindStaticField:
        return WalkDown(cursor, owner.StaticFields, &N::StaticFields, name, FieldName);
    case KindProperty:
        return WalkDown(cursor, owner.Properties, &N::Properties, name,
                        [](const C::KProperty &e) { return e.Declaration->Name; });
    case KindMethod:
        return WalkDown(cursor, owner.Routines, &N::Routines, name, RoutineName);
    case KindVirtualMethod:
        return WalkDown(cursor, owner.Rttis[0].VirtualRoutines, &N::VirtualRoutines, name, RoutineName);
    case KindStaticMethod:
        return WalkDown(cursor, owner.StaticRoutines, &N::StaticRoutines, name, RoutineName);
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// The steps of list mode in walking order: each step's kind and the index its walk starts at.
struct ListStep {
    int kind;
    int (*start)(const KScriptClass &owner);
};
constexpr ListStep ListSteps[] = {
    {KindNestedClass, [](const KScriptClass &c) { return int(c.Classes.Count()) - 1; }},
    {KindNestedEvent, [](const KScriptClass &c) { return int(c.Events.Count()) - 1; }},
    {KindNestedEnum, [](const KScriptClass &c) { return int(c.Enums.Count()) - 1; }},
    {KindTemplateParam, [](const KScriptClass &) { return 0; }},
    {KindField, [](const KScriptClass &c) { return int(c.Fields.Count()) - 1; }},
    {KindStaticField, [](const KScriptClass &c) { return int(c.StaticFields.Count()) - 1; }},
    {KindProperty, [](const KScriptClass &c) { return int(c.Properties.Count()) - 1; }},
    {KindMethod, [](const KScriptClass &c) { return int(c.Routines.Count()) - 1; }},
    {KindVirtualMethod, [](const KScriptClass &c) { return int(c.Rttis[0].VirtualRoutines.Count()) - 1; }},
    {KindStaticMethod, [](const KScriptClass &c) { return int(c.StaticRoutines.Count()) - 1; }},
};
constexpr int ListStepCount = int(sizeof ListSteps / sizeof ListSteps[0]);
// Every step but the template parameters' walks a member list by name, through its own index of the
// class's list-mode record: a step added here needs its index there (and its case in WalkListStep).
static_assert(sizeof(KListedNames) == (ListStepCount - 1) * sizeof(KNameIndex),
              "one list-mode name index for each step that walks a member list");

// The position of the cursor's kind among the steps; a kind list mode does not walk raises.
int ListStepOf(int kind) {
    for (int step = 0; step < ListStepCount; ++step)
        if (ListSteps[step].kind == kind) return step;
    throw EKUnexpectedExecutionPoint();
}

// Moves an exhausted step's cursor to the next step (kind and start index); false after the last.
// Only an instance of a generic has the template-parameter step.
bool EnterNextListStep(Lookup &cursor) {
    int step = ListStepOf(cursor.Kind) + 1;
    if (step < ListStepCount && ListSteps[step].kind == KindTemplateParam && cursor.Class->TemplateOrigin == nullptr)
        ++step;
    if (step == ListStepCount) return false;
    cursor.Kind = ListSteps[step].kind;
    cursor.Index = ListSteps[step].start(*cursor.Class);
    return true;
}

bool FindNextListedMember(Lookup &cursor, const KScriptLexeme &name) {
    cursor.Entry = nullptr;
    ListStepOf(cursor.Kind);
    // A cursor resumes after its hit: downwards, except in the template parameters.
    cursor.Index += cursor.Kind == KindTemplateParam ? 1 : -1;
    do {
        if (WalkListStep(cursor, name)) return true;
    } while (EnterNextListStep(cursor));
    cursor.Kind = KindNone;
    return false;
}

// The index's own order (the one it was sorted by) between an entry's name and the lexeme's text.
int CompareWithLexeme(std::u16string_view text, const KScriptLexeme &lexeme) noexcept {
    const char16_t *first = lexeme.Begin.Pointer;
    const int length = first != nullptr && lexeme.End.Pointer > first ? int(lexeme.End.Pointer - first) : 0;
    return CompareMemberNames(text.data(), int(text.size()), first, length);
}

// The first entry of the sorted index whose name is not below the lexeme's text (a binary search:
// what a scan from the start passes over stands before it).
int FirstIndexedCandidate(const KScriptClass &owner, const KScriptLexeme &name) {
    const KScriptClass::KIndexedNames &index = owner.IndexedNames;
    const KScriptClass::KIndexedName *entries = index.Items();
    int low = 0;
    int high = index.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareWithLexeme(entries[middle].Name(owner), name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool FindNextIndexedMember(Lookup &cursor, const KScriptLexeme &name) {
    const KScriptClass &owner = *cursor.Class;
    KScriptClass::KIndexedNames &index = cursor.Class->IndexedNames;
    if (cursor.Index < -1) cursor.Index = -1;
    // A fresh cursor starts at the first candidate; a resumed one goes on after its hit.
    cursor.Index = cursor.Index < 0 ? FirstIndexedCandidate(owner, name) : cursor.Index + 1;
    for (; cursor.Index < index.Count(); ++cursor.Index) {
        KScriptClass::KIndexedName &entry = index.Items()[cursor.Index];
        void *record = entry.Member(owner);
        const int order = CompareWithLexeme(MemberRecordName(entry.Kind, record, owner), name);
        if (order < 0) continue;
        if (order > 0) break;
        if (cursor.Kind != KindOperator) cursor.Kind = entry.Kind;
        cursor.Entry = &entry;
        cursor.Found = record;
        return true;
    }
    if (cursor.Index > index.Count()) cursor.Index = index.Count();
    cursor.Kind = KindNone;
    return false;
}

bool IsIndexed(const KScriptClass &owner) noexcept { return (owner.Flags & KScriptClass::FlagParentsResolved) != 0; }

const KScriptLexeme &RangeOf(const KScriptObj *object) { return object != nullptr ? object->Range() : EmptyLexeme; }
}  // namespace

KScriptLexeme MemberNameKey(const UString &name) noexcept {
    const char16_t *units = name.c_str();
    return {{units, -1, 0, 0}, {units + name.Length(), -1, 0, 0}};
}

bool FindMember(KScriptLookup &lookup, KScriptClass *owner, const KScriptLexeme &name) {
    lookup.Class = owner;
    if (IsIndexed(*owner)) {
        lookup.Index = -1;
    } else {
        lookup.Kind = KindNestedClass;
        lookup.Index = owner->Classes.Count();
    }
    return FindNextMember(lookup, name);
}

bool FindNextMember(KScriptLookup &lookup, const KScriptLexeme &name) {
    if (lookup.Class == nullptr) throw EKUnexpectedExecutionPoint();
    return IsIndexed(*lookup.Class) ? FindNextIndexedMember(lookup, name) : FindNextListedMember(lookup, name);
}

bool KScriptClass::FindName(const KScriptLexeme &name, KScriptLookup &lookup) { return FindMember(lookup, this, name); }

KScriptLexeme MemberLookupLexeme(const KScriptLookup &lookup) {
    switch (lookup.Kind) {
    case 0:
    case KindClass:
    case KindEnum:
    case KindEvent:
    case KindEnumItem:
        return RangeOf(static_cast<const KScriptNamed *>(lookup.Found));
    default: {
        const KScriptLexeme *member = MemberRecordLexeme(lookup.Kind, lookup.Found);
        return member != nullptr ? *member : EmptyLexeme;
    }
    }
}

bool FindTemplateArgument(const KScriptClass *instance, const KScriptLexeme &name, KScriptLookup &lookup) {
    lookup.Kind = KindNone;
    if (instance->TemplateOrigin == nullptr) return false;
    const int hit = FindTemplateParam(*instance, 0, name);
    if (hit < 0) return false;
    lookup.Found = instance->TemplateParams.Items()[hit].Argument;
    lookup.Kind = KindClass;
    return true;
}
