// Inheritance by copy and the unsorted member index: every parent's list entries go to the front of
// the class's own list, and every named entry of every list gets an index entry.
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "model/MemberIndex.h"
#include "model/MemberListLimit.h"
#include "model/Routine.h"
#include "model/ScriptLookup.h"

namespace {
using C = KScriptClass;
using L = KScriptLookup;
using Parents = std::vector<C *>;

bool IsOperator(const C::KRoutineEnvelop &entry) {
    return entry.Routine != nullptr && (entry.Routine->Flags & KScriptObjRoutine::FlagOperator) != 0;
}

// One member list as inheritance and the index see it: where the list is, from which place of a
// parent's list its entries are inherited and where they go (1 in the virtual table, behind slot 0),
// whether a private copy keeps its access, which entries are inherited, the index kind (KindNone for none),
// and how a copy is marked. Most lists inherit every entry from the first.
template <class ListType, int kind> struct MemberList {
    using List = ListType;
    static constexpr int Kind = kind, First = 0;
    static constexpr bool KeepsPrivateAccess = false;
    template <class Entry> static bool Inherited(const Entry &) { return true; }
    template <class Entry> static void MarkCopy(Entry &) {}
};
// Routine entries name their declaring class through the routine and mark the copies.
template <class ListType, int kind> struct RoutineMemberList : MemberList<ListType, kind> {
    static void MarkCopy(C::KRoutineEnvelop &entry) { entry.Inherited = 1; }
};
struct NestedClassList : MemberList<C::KClasses, KindNestedClass> {
    using Entry = C::KClassEnvelop;
    static List &Of(C &type) { return type.Classes; }
};
struct EventList : MemberList<C::KEvents, KindNestedEvent> {
    using Entry = C::KEventEnvelop;
    static List &Of(C &type) { return type.Events; }
};
struct EnumList : MemberList<C::KEnums, KindNestedEnum> {
    using Entry = C::KEnumEnvelop;
    static List &Of(C &type) { return type.Enums; }
};
template <int kind, C::KFields C::*list> struct FieldList : MemberList<C::KFields, kind> {
    using Entry = C::KField;
    static C::KFields &Of(C &type) { return type.*list; }
};
struct PropertyList : MemberList<C::KProperties, KindProperty> {
    using Entry = C::KProperty;
    static List &Of(C &type) { return type.Properties; }
};
struct IndexerList : MemberList<C::KIndexers, KindNone> {  // an indexer has no name
    using Entry = C::KIndexer;
    static List &Of(C &type) { return type.Indexers; }
};
struct RoutineList : RoutineMemberList<C::KRoutines, KindMethod> {
    using Entry = C::KRoutineEnvelop;
    static List &Of(C &type) { return type.Routines; }
};
struct StaticRoutineList : RoutineList {
    static constexpr int Kind = KindStaticMethod;
    static List &Of(C &type) { return type.StaticRoutines; }
    static bool Inherited(const Entry &entry) { return !IsOperator(entry); }
};
// The own virtual table; slot 0, the class's destructor, is neither inherited nor indexed.
struct VirtualTable : RoutineMemberList<C::KRtti::KVirtualRoutines, KindVirtualMethod> {
    using Entry = C::KRtti::KVirtualRoutineEnvelop;
    static constexpr int First = 1;
    static constexpr bool KeepsPrivateAccess = true;
    static List &Of(C &type) { return type.Rttis[0].VirtualRoutines; }
};

// An instance's template parameters: indexed as the class's own, never inherited.
struct TemplateParamList : MemberList<C::KTemplateParams, KindTemplateParam> {
    using Entry = C::KTemplateParam;
    static List &Of(C &type) { return type.TemplateParams; }
};

// The record an index entry stands for: for virtual slots the routine envelope part, so that every
// routine kind reads its routine from the same record.
void *RecordOf(C::KRtti::KVirtualRoutineEnvelop &slot) { return static_cast<C::KRoutineEnvelop *>(&slot); }
template <class Entry> void *RecordOf(Entry &entry) { return &entry; }

// The entry at `position` of the list; null outside it (and for the virtual table of a class
// without parent records).
template <class D> typename D::Entry *EntryAt(C &type, uint32_t position) noexcept {
    if constexpr (std::is_same_v<typename D::List, C::KRtti::KVirtualRoutines>)
        if (type.Rttis.Count() == 0) return nullptr;
    typename D::List &list = D::Of(type);
    return position < uint32_t(list.Count()) ? &list.Items()[position] : nullptr;
}

// Calls `visit` with the description of the list that index entries of `kind` stand in (a value of
// its type), or with nullptr for a kind the index does not hold.
template <class Visit> decltype(auto) WithListOfKind(int kind, Visit &&visit) {
    switch (kind) {
    case KindNestedClass:
        return visit(NestedClassList{});
    case KindNestedEvent:
        return visit(EventList{});
    case KindNestedEnum:
        return visit(EnumList{});
    case KindTemplateParam:
        return visit(TemplateParamList{});
    case KindField:
        return visit(FieldList<KindField, &C::Fields>{});
    case KindStaticField:
        return visit(FieldList<KindStaticField, &C::StaticFields>{});
    case KindProperty:
        return visit(PropertyList{});
    case KindMethod:
        return visit(RoutineList{});
    case KindStaticMethod:
        return visit(StaticRoutineList{});
    case KindVirtualMethod:
        return visit(VirtualTable{});
    default: return visit(nullptr);
    }
}

// How many entries of a parent's list from `D::First` on the class takes over.
template <class D> long long InheritedCount(C &parent) {
    typename D::List &list = D::Of(parent);
    long long count = 0;
    for (int i = D::First; i < int(list.Count()); ++i)
        if (D::Inherited(list.Items()[i])) ++count;
    return count;
}

// The list's capacity error, before anything changes, when the list cannot take `added` entries.
template <class D> long long CheckRoom(C &type, const Parents &parents) {
    long long added = 0;
    for (C *parent : parents) added += InheritedCount<D>(*parent);
    typename D::List &list = D::Of(type);
    const long long needed = list.Count() + added;
    if (needed > D::List::MaxCount) list.SetCapacity(needed);  // throws
    return added;
}

// Writes index entries and checks that they stay within the count computed beforehand.
class IndexWriter {
public:
    IndexWriter(C::KIndexedNames &index, C &type) : index(index), type(type) {}

    // Entries for the places [first, end) of a list, those before `own` inherited.
    void Write(int kind, int first, int own, int end) {
        if (end <= first) return;
        if (end - first > index.Count() - written) throw EKUnexpectedExecutionPoint();
        C::KIndexedName *entry = index.Items() + written;
        written += end - first;
        C::KIndexedName value;  // unsorted: no runs, no kept keys
        value.Kind = static_cast<unsigned char>(kind);
        value.Inherited = 1;
        const int copies = std::clamp(own, first, end);
        for (int position = first; position < copies; ++position, ++entry) {
            value.Position = uint32_t(position);
            *entry = value;
        }
        value.Inherited = 0;
        for (int position = copies; position < end; ++position, ++entry) {
            value.Position = uint32_t(position);
            *entry = value;
        }
    }

    // Copies the parents' entries to the front of the list (behind slot 0 in the virtual table) and
    // indexes the inherited ones with their recorded declaring class, the own ones with the class.
    template <class D> void Inherit(const Parents &parents) {
        typename D::List &list = D::Of(type);
        long long added = 0;
        for (C *parent : parents) added += InheritedCount<D>(*parent);
        const int own = list.Count();
        const int total = own + int(added);
        const int at = std::min(D::First, own);
        list.Grow(total, true);
        list.SetCount(total);
        auto *items = list.Items();
        std::move_backward(items + at, items + own, items + total);
        if (own > at) list.EntriesChanged();  // the own entries moved behind the inherited ones
        int place = at;
        for (C *parent : parents) {
            typename D::List &from = D::Of(*parent);
            for (int i = D::First; i < int(from.Count()); ++i) {
                const typename D::Entry &source = from.Items()[i];
                if (!D::Inherited(source)) continue;
                typename D::Entry &copy = items[place++];
                copy = source;
                D::MarkCopy(copy);
                if (!D::KeepsPrivateAccess && copy.Access == C::AccessPrivate) copy.Flags = static_cast<unsigned char>(copy.Flags & ~1);
            }
        }
        if constexpr (D::Kind != KindNone) Write(D::Kind, at, place, total);
    }

    // The entries Inherit wrote, for lists that hold their inherited entries already.
    template <class D> void Rewrite(const Parents &parents) {
        const int total = D::Of(type).Count();
        long long added = 0;
        for (C *parent : parents) added += InheritedCount<D>(*parent);
        const int at = std::min(D::First, total);
        if (at + added > total) throw EKUnexpectedExecutionPoint();
        if constexpr (D::Kind != KindNone) Write(D::Kind, at, at + int(added), total);
    }

    // Every list in index order, the template parameters behind the nested classes: the parents'
    // entries copied (`copy`) or already in front.
    void AllLists(const Parents &parents, bool copy) {
        const auto list = [&](auto description) {
            using D = decltype(description);
            copy ? Inherit<D>(parents) : Rewrite<D>(parents);
        };
        list(NestedClassList{});
        TemplateParameters();
        list(EventList{});
        list(EnumList{});
        list(FieldList<KindField, &C::Fields>{});
        list(FieldList<KindStaticField, &C::StaticFields>{});
        list(PropertyList{});
        list(IndexerList{});
        list(RoutineList{});
        list(StaticRoutineList{});
        list(VirtualTable{});
    }

    // An instance's template parameters: named after the generic's, records the instance's own.
    void TemplateParameters() {
        if (type.TemplateOrigin == nullptr) return;
        Write(KindTemplateParam, 0, 0, type.TemplateParams.Count());
    }

    int Written() const noexcept { return written; }

private:
    C::KIndexedNames &index;
    C &type;
    int written = 0;
};

// The direct parents, one per parent row; none when the first row names no parent. A row that does
// not hold a resolved class is an internal error.
Parents DirectParents(C &type) {
    Parents parents;
    if (type.Rttis[0].Parent == nullptr) return parents;
    for (C::KRtti &row : type.Rttis) {
        auto *parent = dynamic_cast<C *>(row.Parent);
        if (parent == nullptr) throw EKUnexpectedExecutionPoint();
        parents.push_back(parent);
    }
    return parents;
}

bool HasDestructorSlot(C &type) { return type.Rttis[0].VirtualRoutines.Count() != 0; }

// Where the entries a class inherited from its one parent stand in its unsorted index: per member
// list, the place of the list's first inherited index entry, so that a parent's index entry can be
// followed to the entry of its copy without comparing names.
class InheritedLocator {
public:
    // With `withOwn`, the places of the class's own entries are found too (OwnEntries).
    InheritedLocator(const C::KIndexedNames &index, C &type, C &parent, std::vector<int> &staticPlaces,
                     bool withOwn = false)
        : index(index), type(type), parent(parent), collectOwn(withOwn), staticPlaces(staticPlaces) {
        // Operators are not inherited: the place of each other static routine among the inherited ones.
        const C::KRoutines &statics = parent.StaticRoutines;
        staticPlaces.clear();
        staticPlaces.reserve(size_t(statics.Count()));
        for (const C::KRoutineEnvelop &entry : statics)
            staticPlaces.push_back(IsOperator(entry) ? -1 : inheritedStatics++);
        Span<NestedClassList>();
        if (type.TemplateOrigin != nullptr) {
            if (collectOwn) AddOwnRange(next, next + type.TemplateParams.Count());
            next += type.TemplateParams.Count();
        }
        Span<EventList>();
        Span<EnumList>();
        Span<FieldList<KindField, &C::Fields>>();
        Span<FieldList<KindStaticField, &C::StaticFields>>();
        Span<PropertyList>();
        Span<RoutineList>();
        Span<StaticRoutineList>();
        Span<VirtualTable>();
        matches = matches && next == index.Count();
    }

    bool Matches() const noexcept { return matches; }

    // The class's own entries of its unsorted index, in index order; false when an entry where the
    // class's own ones stand is a copy.
    bool OwnEntries(std::vector<C::KIndexedName> &own) const {
        own.clear();
        if (!collectOwn) return false;
        for (int r = 0; r < ownRangeCount; ++r)
            for (int k = ownRanges[r][0]; k < ownRanges[r][1]; ++k) {
                if (index.Items()[k].Inherited != 0) return false;
                own.push_back(index.Items()[k]);
            }
        return true;
    }

    // The position of the copy of the parent's index entry; -1 for an entry that is not inherited,
    // -2 when the entry is not where the parent's lists and the class's index put it. Along a chain
    // this runs for every inherited entry of every class: a table by kind, no dispatch.
    int Locate(const C::KIndexedName &entry) const {
        const unsigned slot = unsigned(entry.Kind) - unsigned(FirstKind);
        if (slot >= KindCount) return -2;
        const ListSpan &span = spans[slot];
        if (span.parentCount < 0) return entry.Kind == KindTemplateParam ? -1 : -2;  // an instance's own
        const uint32_t item = entry.Position;
        if (item >= uint32_t(span.parentCount) || item < uint32_t(span.first)) return -2;
        int place = int(item) - span.first;
        if (entry.Kind == KindStaticMethod) place = staticPlaces[item];
        if (place < 0) return -1;
        const int copy = span.first + place;
        const int position = span.base + place;
        if (copy >= span.ownCount || position >= index.Count()) return -2;
        const C::KIndexedName &indexed = index.Items()[position];
        if (indexed.Kind != entry.Kind || indexed.Position != uint32_t(copy) || indexed.Inherited == 0) return -2;
        return position;
    }

private:
    static constexpr int FirstKind = KindField, KindCount = KindVirtualMethod - KindField + 1;
    // One member list: where its index entries begin in the class's unsorted index, where its
    // inherited entries begin in the list, and the counts of the parent's list and the class's.
    struct ListSpan {
        int base = 0, first = 0, parentCount = -1, ownCount = 0;
    };

    template <class D> void Span() {
        static_assert(D::Kind >= FirstKind && D::Kind < FirstKind + KindCount);
        const int count = D::Of(type).Count();
        if (count < D::First) matches = false;
        const int parentCount = int(D::Of(parent).Count());
        spans[D::Kind - FirstKind] = {next, D::First, parentCount, count};
        const int end = next + count - std::min(D::First, count);
        const int inherited = D::Kind == KindStaticMethod ? inheritedStatics : std::max(parentCount - D::First, 0);
        if (next + inherited > end) matches = false;
        if (collectOwn) AddOwnRange(std::min(next + inherited, end), end);
        next = end;
    }
    void AddOwnRange(int first, int end) {
        if (ownRangeCount == MostOwnRanges || first > end || end > index.Count()) {
            matches = false;
            return;
        }
        ownRanges[ownRangeCount][0] = first;
        ownRanges[ownRangeCount++][1] = end;
    }

    const C::KIndexedNames &index;
    C &type;
    C &parent;
    static constexpr int MostOwnRanges = KindCount + 1;
    ListSpan spans[KindCount];
    int ownRanges[MostOwnRanges][2] = {};
    int ownRangeCount = 0;
    int next = 0, inheritedStatics = 0;
    bool matches = true;
    const bool collectOwn;
    std::vector<int> &staticPlaces;
};

template <class... D> void CheckRooms(C &type, const Parents &parents) { (CheckRoom<D>(type, parents), ...); }

// The place among `parents` of the first whose entries carry the list past what it holds, the
// class's own entries and those of the parents before it counted first; the count of parents when
// all fit.
template <class D> size_t ParentPassingLimit(C &type, const Parents &parents) {
    long long count = D::Of(type).Count();
    for (size_t i = 0; i < parents.size(); ++i) {
        count += InheritedCount<D>(*parents[i]);
        if (count > D::List::MaxCount) return i;
    }
    return parents.size();
}
template <class... D> size_t FirstParentPassingLimit(C &type, const Parents &parents) {
    return std::min({ParentPassingLimit<D>(type, parents)...});
}
}  // namespace

void CheckInheritedMemberRoom(KScriptClass &type, KDiagnostics &diagnostics) {
    const Parents parents = DirectParents(type);
    const size_t passing =
        FirstParentPassingLimit<EventList, EnumList, RoutineList, StaticRoutineList, VirtualTable>(type, parents);
    if (passing < parents.size()) ReportMemberListFull(type, type.Rttis[int(passing)].Position, diagnostics);
}

int CountNamedMembers(const KScriptClass &type, bool asParent) {
    long long count = type.Rttis[0].VirtualRoutines.Count();
    count += type.Events.Count() + type.Classes.Count() + type.Enums.Count();
    count += type.Fields.Count() + type.StaticFields.Count() + type.Properties.Count() + type.Routines.Count();
    if (!asParent) {
        if (type.TemplateOrigin != nullptr) count += type.TemplateParams.Count();
        count += type.StaticRoutines.Count();
    } else {
        for (const C::KRoutineEnvelop &entry : type.StaticRoutines)
            if (!IsOperator(entry)) ++count;
    }
    return int(count);
}

void BuildIndexedNames(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    type.ListedNames.reset();  // lookups read the member index from now on
    const Parents parents = DirectParents(type);
    // Slot 0 of every table involved holds a destructor, which the counts include and the index skips.
    if (!HasDestructorSlot(type)) throw EKUnexpectedExecutionPoint();
    long long total = CountNamedMembers(type, false) - 1;
    for (C *parent : parents) {
        if (!HasDestructorSlot(*parent)) throw EKUnexpectedExecutionPoint();
        total += CountNamedMembers(*parent, true) - 1;
    }
    CheckRooms<NestedClassList, EventList, EnumList, FieldList<KindField, &C::Fields>,
               FieldList<KindStaticField, &C::StaticFields>, PropertyList, IndexerList, RoutineList, StaticRoutineList,
               VirtualTable>(type, parents);
    if (total > C::KIndexedNames::MaxCount) index.SetCapacity(total);  // throws
    index.SetCount(int(total));

    IndexWriter writer(index, type);
    writer.AllLists(parents, true);
    if (writer.Written() != total) throw EKUnexpectedExecutionPoint();
}

void RewriteUnsortedIndex(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    IndexWriter writer(index, type);
    writer.AllLists(DirectParents(type), false);
    if (writer.Written() != index.Count()) throw EKUnexpectedExecutionPoint();
}

bool InheritedIndexOrder(const KScriptClass::KIndexedNames &index, KScriptClass &type, std::vector<int> &order,
                         std::vector<char> *sameName) {
    const Parents parents = DirectParents(type);
    if (parents.size() != 1 || (parents[0]->Flags & C::FlagParentsResolved) == 0) return false;
    C &parent = *parents[0];
    std::vector<int> staticPlaces;
    const InheritedLocator locator(index, type, parent, staticPlaces);
    if (!locator.Matches()) return false;
    order.clear();
    const C::KIndexedNames &from = parent.IndexedNames;
    const bool runsKnown = sameName != nullptr && from.Count() != 0 &&
                           from.Items()[0].SameNameAsPrevious == C::KIndexedName::SortedWithRuns;
    if (sameName != nullptr) sameName->clear();
    // Whether every entry since the last inherited one (this one included) is named as its predecessor.
    bool sameSinceLast = false;
    std::vector<bool> taken(size_t(index.Count()), false);
    for (int k = 0; k < from.Count(); ++k) {
        const C::KIndexedName &entry = from.Items()[k];
        sameSinceLast = sameSinceLast && k != 0 && entry.SameNameAsPrevious == 1;
        const int position = locator.Locate(entry);
        if (position == -1) continue;
        if (position < 0 || taken[size_t(position)]) return false;
        taken[size_t(position)] = true;
        order.push_back(position);
        if (runsKnown) sameName->push_back(sameSinceLast ? 1 : 0);
        sameSinceLast = true;
    }
    return true;
}

namespace {
std::u16string_view NamedText(const KScriptNamed *named) noexcept {
    if (named == nullptr) return {};
    return {named->Name.c_str(), size_t(named->Name.Length())};
}
std::u16string_view Text(const UString *name) noexcept {
    if (name == nullptr) return {};
    return {name->c_str(), size_t(name->Length())};
}
// An instance's template parameter is named as the generic's parameter in the same place.
std::u16string_view TemplateParamText(const C &instance, const C::KTemplateParam *param) noexcept {
    const C *generic = instance.TemplateOrigin;
    const long long place = param - instance.TemplateParams.Items();
    if (generic == nullptr || place < 0 || place >= generic->TemplateParams.Count()) return {};
    const KScriptLexeme &range = generic->TemplateParams.Items()[place].Name;
    if (range.Begin.Pointer == nullptr || range.End.Pointer <= range.Begin.Pointer) return {};
    return {range.Begin.Pointer, size_t(range.End.Pointer - range.Begin.Pointer)};
}
}  // namespace

// A long chain holds millions of entries: eight bytes each.
static_assert(sizeof(KScriptClass::KIndexedName) == 8);

void *KScriptClass::KIndexedName::Member(const KScriptClass &indexed) const noexcept {
    return WithListOfKind(Kind, [&](auto list) -> void * {
        using D = decltype(list);
        if constexpr (std::is_same_v<D, std::nullptr_t>) {
            return nullptr;
        } else {
            typename D::Entry *entry = EntryAt<D>(const_cast<C &>(indexed), Position);
            return entry != nullptr ? RecordOf(*entry) : nullptr;
        }
    });
}

KScriptClass *KScriptClass::KIndexedName::DeclaringClass(const KScriptClass &indexed) const noexcept {
    if (Inherited == 0) return const_cast<C *>(&indexed);
    return MemberRecordDeclaringClass(Kind, Member(indexed));
}

KScriptClass *MemberRecordDeclaringClass(int kind, const void *record) noexcept {
    if (record == nullptr) return nullptr;
    switch (kind) {
    case KindNestedClass:
        return static_cast<const C::KClassEnvelop *>(record)->DeclaringClass;
    case KindNestedEvent:
        return static_cast<const C::KEventEnvelop *>(record)->DeclaringClass;
    case KindNestedEnum:
        return static_cast<const C::KEnumEnvelop *>(record)->HolderClass;
    case KindField:
    case KindStaticField:
        return static_cast<const C::KField *>(record)->DeclaringClass();
    case KindProperty:
        return static_cast<const C::KProperty *>(record)->DeclaringClass();
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        return static_cast<const C::KRoutineEnvelop *>(record)->DeclaringClass();
    default: return nullptr;
    }
}

std::u16string_view KScriptClass::KIndexedName::Name(const KScriptClass &indexed) const noexcept {
    return MemberRecordName(Kind, Member(indexed), indexed);
}

std::u16string_view MemberRecordName(int kind, const void *record, const KScriptClass &indexed) noexcept {
    if (record == nullptr) return {};
    switch (kind) {
    case KindNestedClass:
        return NamedText(static_cast<const C::KClassEnvelop *>(record)->Class);
    case KindNestedEvent:
        return NamedText(static_cast<const C::KEventEnvelop *>(record)->Event);
    case KindNestedEnum:
        return NamedText(static_cast<const C::KEnumEnvelop *>(record)->Enum);
    case KindField:
    case KindStaticField:
        return Text(static_cast<const C::KField *>(record)->Declaration->Name);
    case KindProperty:
        return Text(static_cast<const C::KProperty *>(record)->Declaration->Name);
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        return NamedText(static_cast<const C::KRoutineEnvelop *>(record)->Routine);
    case KindTemplateParam:
        return TemplateParamText(indexed, static_cast<const C::KTemplateParam *>(record));
    default: return {};
    }
}

KScriptClass *SingleIndexedParent(KScriptClass &type) {
    if (type.Rttis.Count() != 1) return nullptr;
    auto *parent = dynamic_cast<C *>(type.Rttis[0].Parent);
    return parent != nullptr && (parent->Flags & C::FlagParentsResolved) != 0 ? parent : nullptr;
}

bool InheritedIndexMap(const KScriptClass::KIndexedNames &index, KScriptClass &type, KScriptClass &parent,
                       std::vector<int> &staticPlaces, std::vector<KScriptClass::KIndexedName> &own) {
    const InheritedLocator locator(index, type, parent, staticPlaces, true);
    return locator.Matches() && locator.OwnEntries(own);
}
