// Sorting of the member index and the marks of runs of equal names.
//
// The sort is an exchange sort: position by position the least remaining entry is brought forward,
// and a run of equal names is examined as soon as its last entry is in place. Ties that no rule
// orders stay as the exchanges leave them, so the procedure itself is part of the result. Where the
// rules order every pair, the result is simply the sorted order, found in n log n; otherwise (a
// pair the rules leave unordered) the exchanges are made.
#include <algorithm>
#include <climits>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/MemberIndex.h"
#include "model/Routine.h"
#include "model/ScriptLookup.h"

namespace {
using C = KScriptClass;
using L = KScriptLookup;

// The mark of a member record of a lookup kind; null for fields and properties, which carry
// none.
int32_t *MarkOfRecord(int kind, void *record) {
    switch (kind) {
    case KindNestedClass:
        return &static_cast<C::KClassEnvelop *>(record)->Mark;
    case KindNestedEvent:
        return &static_cast<C::KEventEnvelop *>(record)->Mark;
    case KindNestedEnum:
        return &static_cast<C::KEnumEnvelop *>(record)->Mark;
    case KindTemplateParam:
        return &static_cast<C::KTemplateParam *>(record)->Mark;
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        return &static_cast<C::KRoutineEnvelop *>(record)->Mark;
    default:
        return nullptr;
    }
}
// The mark of the record behind an entry of the index of `type`.
int32_t *MarkOf(const C::KIndexedName &entry, const C &type) { return MarkOfRecord(entry.Kind, entry.Member(type)); }

int32_t MarkNaming(const C &type) noexcept { return type.MarkNumber; }

// The rank of a record of a lookup kind in the indexed class (see IndexedNameRank).
int RecordRank(int kind, void *record, const C &type) {
    const int32_t *mark = MarkOfRecord(kind, record);
    if (mark == nullptr) return 3;
    if (*mark == 0) return 0;
    if (*mark == C::KMemberCommon::MarkAmbiguous) return 1;
    return *mark == MarkNaming(type) ? 2 : 3;
}

const KScriptObjRoutine *RoutineOfRecord(const void *record) {
    return static_cast<const C::KRoutineEnvelop *>(record)->Routine;
}
const KScriptObjRoutine *RoutineOf(const C::KIndexedName &entry, const C &type) {
    return RoutineOfRecord(entry.Member(type));
}

// Creation order in place of addresses, so that the index depends only on the sources.
int SerialOf(const C *type) noexcept { return type != nullptr ? type->Serial : -1; }
int SequenceOf(const KScriptObjRoutine *routine) noexcept { return routine != nullptr ? routine->Sequence : -1; }

// Whether `later`, named like `earlier`, must stand before it.
bool Precedes(const C::KIndexedName &later, const C::KIndexedName &earlier, const C &type) {
    const int laterRank = IndexedNameRank(later, type);
    const int earlierRank = IndexedNameRank(earlier, type);
    if (laterRank != earlierRank) return laterRank < earlierRank;
    const C *laterClass = later.DeclaringClass(type), *earlierClass = earlier.DeclaringClass(type);
    if (laterClass != earlierClass) {
        if (earlierClass == &type) return false;
        if (laterClass == &type) return true;
        return SerialOf(laterClass) < SerialOf(earlierClass);
    }
    // Only two routines of one class are ordered, by creation.
    if (!IsRoutineKind(earlier.Kind) || !IsRoutineKind(later.Kind)) return false;
    return SequenceOf(RoutineOf(later, type)) < SequenceOf(RoutineOf(earlier, type));
}

// Whether the entry's mark names a class where it was found hidden: such an entry takes no part
// in the ambiguity test of a descendant's run, else a member overridden one generation up would
// make its overrider ambiguous.
bool HiddenInAncestor(const C::KIndexedName &entry, const C &type) {
    const int32_t *mark = MarkOf(entry, type);
    return mark != nullptr && *mark != 0 && *mark != C::KMemberCommon::MarkAmbiguous;
}

// The nested-class entry of the class itself, which a class nested in its own parent inherits.
bool IsTheClassItself(const C::KIndexedName &entry, const C &type) {
    return entry.Kind == KindNestedClass && static_cast<const C::KClassEnvelop *>(entry.Member(type))->Class == &type;
}

// Writes the mark of the record behind an entry. A changed mark, and any mark naming the class,
// clears the entry's KeyKept: a derived class must read that entry's rank again.
void SetMark(C::KIndexedName &entry, const C &type, int32_t mark) {
    int32_t *record = MarkOf(entry, type);
    if (*record == mark && mark != MarkNaming(type)) return;
    *record = mark;
    entry.Reuse = static_cast<unsigned char>(entry.Reuse & ~C::KIndexedName::KeyKept);
}

// A run whose first entry the class declares: its own entries stand first and hide the others up
// to the first entry hidden elsewhere.
void MarkHiddenByOwn(C::KIndexedNames &index, int first, int last, C &type) {
    C::KIndexedName *entries = index.Items();
    int k = first;
    while (k <= last && entries[k].DeclaringClass(type) == &type) ++k;
    for (; k <= last; ++k) {
        if (IndexedNameRank(entries[k], type) == 3) break;
        if (IsTheClassItself(entries[k], type)) continue;
        SetMark(entries[k], type, MarkNaming(type));
    }
}

// A run of inherited entries: one overload set (routines of one declaring class, all different)
// stays unmarked; otherwise the name is ambiguous.
void MarkAmbiguousRun(C::KIndexedNames &index, int first, int last, const C &type) {
    C::KIndexedName *entries = index.Items();
    const C::KIndexedName *previous = nullptr;
    bool overloadSet = true;
    for (int k = first; k <= last && overloadSet; ++k) {
        const C::KIndexedName &entry = entries[k];
        if (HiddenInAncestor(entry, type)) continue;
        if (previous != nullptr)
            overloadSet = IsRoutineKind(previous->Kind) && IsRoutineKind(entry.Kind) &&
                          previous->DeclaringClass(type) == entry.DeclaringClass(type) &&
                          RoutineOf(*previous, type) != RoutineOf(entry, type);
        previous = &entry;
    }
    if (overloadSet) return;
    for (int k = first; k <= last; ++k) {
        if (IndexedNameRank(entries[k], type) == 3) break;
        SetMark(entries[k], type, C::KMemberCommon::MarkAmbiguous);
    }
}
// The sort key of an entry: name, then rank, then the declaring class (the class itself first,
// then by serial), then, for two routines of one class, creation. The parts are read from the
// entry's record when first compared (the marks do not change while the order is found): along a
// chain most entries are placed by the parent's index without a comparison.
struct SortKey {
    explicit SortKey(const C::KIndexedName *entry = nullptr) noexcept : entry(entry) {}
    const C::KIndexedName *entry;
    mutable void *record = nullptr;
    mutable const C *declaring = nullptr;
    mutable std::u16string_view name;
    mutable long long classOrder = 0;
    mutable int rank = 0, sequence = 0;
    mutable bool resolved = false, named = false, grouped = false, routine = false;
};

// The keys of an index's entries, each made when first read: a class along a chain compares few of
// its entries, and making every key would cost more than the comparisons.
class KeyTable {
public:
    void Reset(const C::KIndexedName *entries, int count) {
        first = entries;
        size_ = size_t(count);
        if (keys.size() < size_) keys.resize(std::max(size_, 2 * keys.size()));
        made.assign(size_, 0);
    }
    size_t size() const noexcept { return size_; }
    const SortKey &operator[](size_t k) const noexcept {
        if (made[k] == 0) {
            keys[k] = SortKey(first + k);
            made[k] = 1;
        }
        return keys[k];
    }

private:
    const C::KIndexedName *first = nullptr;
    size_t size_ = 0;
    mutable std::vector<SortKey> keys;
    mutable std::vector<char> made;
};

class KeyOrder {
public:
    explicit KeyOrder(const C &type) : type(type) {}

    // The names alone: negative, zero or positive.
    int Names(const SortKey &a, const SortKey &b) const {
        return SameText(a, b) ? 0 : CompareMemberNames(a.name, b.name);
    }
    // Name (`names` as Names gives it), rank and class: negative, zero or positive.
    int Group(const SortKey &a, const SortKey &b, int names) const {
        if (names != 0) return names;
        Fill(a);
        Fill(b);
        if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
        if (a.classOrder != b.classOrder) return a.classOrder < b.classOrder ? -1 : 1;
        return 0;
    }
    bool Less(const SortKey &a, const SortKey &b) const { return LessByGroup(a, b, Group(a, b, Names(a, b))); }
    // Less for two keys known to be named alike.
    bool LessOfOneName(const SortKey &a, const SortKey &b) const { return LessByGroup(a, b, Group(a, b, 0)); }
    // Whether the rules put `a` strictly before `b` (their names compared as `names`): a pair they
    // leave unordered does not count, nor do two classes that share a serial.
    bool StrictlyBefore(const SortKey &a, const SortKey &b, int names) const {
        const int groups = Group(a, b, names);
        if (groups != 0) return groups < 0;
        return a.declaring == b.declaring && a.routine && b.routine && a.sequence < b.sequence;
    }
    bool SameName(const SortKey &a, const SortKey &b) const {
        return SameText(a, b) || CompareMemberNames(a.name, b.name) == 0;
    }
    std::u16string_view NameOf(const SortKey &key) const noexcept {
        Name(key);
        return key.name;
    }

private:
    // Groups are equal only after Group has filled both keys.
    static bool LessByGroup(const SortKey &a, const SortKey &b, int groups) {
        return groups != 0 ? groups < 0 : a.sequence < b.sequence;
    }
    void Resolve(const SortKey &key) const noexcept {
        if (key.resolved) return;
        key.record = key.entry->Member(type);
        key.declaring = key.entry->Inherited != 0 ? MemberRecordDeclaringClass(key.entry->Kind, key.record) : &type;
        key.resolved = true;
    }
    void Name(const SortKey &key) const noexcept {
        if (key.named) return;
        Resolve(key);
        key.name = MemberRecordName(key.entry->Kind, key.record, type);
        key.named = true;
    }
    void Fill(const SortKey &key) const {
        if (key.grouped) return;
        Resolve(key);
        const int kind = key.entry->Kind;
        key.rank = RecordRank(kind, key.record, type);
        key.classOrder = key.declaring == &type ? LLONG_MIN : SerialOf(key.declaring);
        key.routine = IsRoutineKind(kind);
        key.sequence = key.routine ? SequenceOf(RoutineOfRecord(key.record)) : 0;
        key.grouped = true;
    }
    // One text read twice (a shared name): equal without comparing the units. Reads both names.
    bool SameText(const SortKey &a, const SortKey &b) const noexcept {
        Name(a);
        Name(b);
        return a.name.data() == b.name.data() && a.name.size() == b.name.size();
    }

    const C &type;
};

// Working storage of the sort, kept from one class to the next: a long inheritance chain sorts
// thousands of indexes of thousands of entries, and fresh storage for each costs more than the sort.
struct SortScratch {
    KeyTable keys;
    std::vector<C::KIndexedName> sorted;
    std::vector<int> inherited, own, order;
    std::vector<char> taken, sameName, runs;
    std::vector<signed char> known;
    // The sort from the parent's index.
    KeyTable ownKeys, runKeys;
    std::vector<C::KIndexedName> ownEntries, runEntries;
    std::vector<int> staticPlaces, ownOrder, runOrder, keptAt;
    std::vector<std::pair<int, int>> markedRuns;
};
SortScratch &Scratch() {
    static thread_local SortScratch scratch;
    return scratch;
}
// Room for `count` items, grown geometrically: along a chain each index is a little longer than the last.
template <class T> void Reserve(std::vector<T> &items, size_t count) {
    if (items.capacity() < count) items.reserve(std::max(count, 2 * items.capacity()));
}

// Sorts a run of inherited entries of one name. Along a chain such a run is a few ordered stretches
// (the parent's groups, whose ranks and class order a generation changes), which are merged in
// linear time; a run of many stretches is sorted. Every way gives the one sorted order whenever
// the rules order each pair, which the strict test afterwards demands.
template <class Iterator, class Less> void SortRun(Iterator begin, Iterator end, const Less &less) {
    constexpr int MostMerges = 8;
    Iterator sorted = std::is_sorted_until(begin, end, less);
    for (int merges = 0; sorted != end; ++merges) {
        if (merges == MostMerges) return std::sort(begin, end, less);
        const Iterator next = std::is_sorted_until(sorted, end, less);
        std::inplace_merge(begin, sorted, next, less);
        sorted = next;
    }
}

// How the name at a position of a candidate order relates to the previous one's where that is known
// without comparing: from the runs of the parent's sorted index.
constexpr signed char NamesAfter = -1, NamesSame = 0, NamesUnknown = 2;

// A candidate for the sorted order from the parent's finished index: the inherited entries come in
// the parent's order, sorted by name already, and need only each run of one name put in order; the
// class's own entries are sorted and put in among them. False when the parent's index cannot be used.
// `result` receives the positions of the keys in that order, `known` for each place of the result
// the relation of its name to the previous one's.
bool OrderFromParent(const KeyTable &keys, const KeyOrder &order, C::KIndexedNames &index, C &type,
                     std::vector<int> &result, std::vector<signed char> &known) {
    SortScratch &scratch = Scratch();
    std::vector<int> &fromParent = scratch.inherited;
    std::vector<char> &runs = scratch.runs;
    if (!InheritedIndexOrder(index, type, fromParent, &runs)) return false;
    // The parent's index tells where its runs of one name begin: they need no comparing of names.
    const bool runsKnown = !fromParent.empty() && runs.size() == fromParent.size();
    std::vector<int> &own = scratch.own;
    own.clear();
    std::vector<char> &taken = scratch.taken;
    Reserve(taken, keys.size());
    taken.assign(keys.size(), 0);
    for (int position : fromParent) taken[size_t(position)] = 1;
    for (size_t k = 0; k < keys.size(); ++k)
        if (!taken[k]) own.push_back(int(k));
    const auto less = [&](int a, int b) { return order.Less(keys[size_t(a)], keys[size_t(b)]); };
    const auto lessInRun = [&](int a, int b) { return order.LessOfOneName(keys[size_t(a)], keys[size_t(b)]); };
    for (size_t first = 0; first < fromParent.size();) {
        size_t last = first + 1;
        if (runsKnown)
            while (last < fromParent.size() && runs[last] != 0) ++last;
        else
            while (last < fromParent.size() &&
                   order.SameName(keys[size_t(fromParent[first])], keys[size_t(fromParent[last])]))
                ++last;
        // Along a chain a run mostly keeps its order from the parent: checking is linear, sorting is not.
        // (A run with a pair the rules leave unordered fails the strict test below either way.)
        const auto begin = fromParent.begin() + long(first), end = fromParent.begin() + long(last);
        if (last - first > 1) runsKnown ? SortRun(begin, end, lessInRun) : SortRun(begin, end, less);
        first = last;
    }
    std::sort(own.begin(), own.end(), less);
    // Every key is either inherited or own: the result has a place for each.
    Reserve(result, keys.size());
    result.resize(keys.size());
    Reserve(known, keys.size());
    known.resize(keys.size());
    size_t next = 0, placed = 0;
    // Whether the last key taken is the inherited one before fromParent[next].
    bool afterInherited = false;
    const auto takeInherited = [&](size_t end) {
        if (next == end) return;
        known[placed] = runsKnown && afterInherited ? (runs[next] != 0 ? NamesSame : NamesAfter) : NamesUnknown;
        result[placed++] = fromParent[next++];
        for (; next < end; ++next, ++placed) {
            known[placed] = runsKnown ? (runs[next] != 0 ? NamesSame : NamesAfter) : NamesUnknown;
            result[placed] = fromParent[next];
        }
        afterInherited = true;
    };
    for (int key : own) {
        const auto place = std::lower_bound(fromParent.begin() + long(next), fromParent.end(), key, less);
        takeInherited(size_t(place - fromParent.begin()));
        known[placed] = NamesUnknown;
        result[placed++] = key;
        afterInherited = false;
    }
    takeInherited(fromParent.size());
    return placed == keys.size();
}

// Whether in `order` (positions of `keys`) every neighbour stands strictly before the next: then the
// sequence is the one order the rules give, whatever way it was found. `sameName` receives, for each
// place, whether its name is its predecessor's (the runs the marks are written by), as far as the
// test went. `known` (when not null) gives the relations of names known beforehand.
bool OrderedStrictly(const KeyTable &keys, const std::vector<int> &order, const KeyOrder &rules,
                     std::vector<char> &sameName, const std::vector<signed char> *known) {
    Reserve(sameName, order.size());
    sameName.assign(order.size(), 0);
    for (size_t k = 1; k < order.size(); ++k) {
        const signed char relation = known != nullptr ? (*known)[k] : NamesUnknown;
        if (relation == NamesAfter) continue;  // a greater name: strictly after, the keys not needed
        const SortKey &before = keys[size_t(order[k - 1])], &after = keys[size_t(order[k])];
        const int names = relation != NamesUnknown ? relation : rules.Names(before, after);
        sameName[k] = names == 0 ? 1 : 0;
        if (!rules.StrictlyBefore(before, after, names)) return false;
    }
    return true;
}

// The order the exchange sort leaves, found by sorting, where its rules order every pair of entries:
// then each position receives the one least remaining entry, whatever the exchanges before. False,
// with `order` unfinished, when a pair has no order (two entries of one name, rank and class of which
// one is no routine or both stand for one routine, or two of one name and rank whose classes share a
// serial): the exchanges themselves then decide. A class with one parent starts from the parent's sorted index.
bool TotalOrder(C::KIndexedNames &index, C &type, std::vector<int> &order) {
    KeyTable &keys = Scratch().keys;
    keys.Reset(index.Items(), index.Count());
    const KeyOrder rules(type);
    std::vector<char> &sameName = Scratch().sameName;
    std::vector<signed char> &known = Scratch().known;
    if (!OrderFromParent(keys, rules, index, type, order, known) ||
        !OrderedStrictly(keys, order, rules, sameName, &known)) {
        order.resize(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) order[k] = int(k);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return rules.Less(keys[size_t(a)], keys[size_t(b)]); });
        if (!OrderedStrictly(keys, order, rules, sameName, nullptr)) return false;
    }
    return true;
}
}  // namespace

int CompareMemberNames(const char16_t *a, int aLength, const char16_t *b, int bLength) noexcept {
    const int common = aLength < bLength ? aLength : bLength;
    for (int i = 0; i < common; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

int IndexedNameRank(const KScriptClass::KIndexedName &entry, const KScriptClass &type) {
    return RecordRank(entry.Kind, entry.Member(type), type);
}

namespace {
// The marks of the run of equal names [first, last] of a sorted index.
void MarkRun(C::KIndexedNames &index, int first, int last, C &type) {
    if (last <= first) return;
    if (index.Items()[first].DeclaringClass(type) == &type)
        MarkHiddenByOwn(index, first, last, type);
    else
        MarkAmbiguousRun(index, first, last, type);
}

// The marks of every run of equal names of a sorted index, in the order of the runs; `sameName` tells
// for each position whether its name is its predecessor's (as the order's test found).
void MarkRuns(KScriptClass::KIndexedNames &index, KScriptClass &type, const std::vector<char> &sameName) {
    const int count = index.Count();
    if (sameName.size() != size_t(count)) throw EKUnexpectedExecutionPoint();
    for (int first = 0; first < count;) {
        int last = first;
        while (last + 1 < count && sameName[size_t(last) + 1] != 0) ++last;
        MarkRun(index, first, last, type);
        first = last + 1;
    }
}

// Records the runs of a sorted index in its entries for the indexes of derived classes:
// `sameName(k)` tells whether entry k is named as entry k - 1.
template <class SameName> void WriteRuns(KScriptClass::KIndexedNames &index, const SameName &sameName) {
    C::KIndexedName *entries = index.Items();
    for (int k = 1; k < index.Count(); ++k) entries[k].SameNameAsPrevious = sameName(k) ? 1 : 0;
    if (index.Count() != 0) entries[0].SameNameAsPrevious = C::KIndexedName::SortedWithRuns;
}
}  // namespace

namespace {
constexpr unsigned char KeyKept = C::KIndexedName::KeyKept;

// A class's index from its one parent's sorted index. Along a chain almost every run of one name is
// the parent's run unchanged: its entries sort by the keys the parent sorted them by (inherited
// there, their marks left as they were by the parent's marks), so the run keeps its order and its
// marks without a comparison. Only the entries whose keys changed and the class's own ones are
// placed by comparing, and each place so found is checked strictly against its neighbours: the
// result is the one order the rules give. False, the index untouched, where the parent's index
// cannot be used or a pair has no order: the general sort decides then.
class SortFromParent {
public:
    SortFromParent(C::KIndexedNames &index, C &type, C &parent, SortScratch &scratch)
        : index(index), type(type), parent(parent), from(parent.IndexedNames.Items()),
          fromCount(parent.IndexedNames.Count()), rules(type), s(scratch) {}

    // A parent's index shorter than this is sorted with the class's in full: comparing a few
    // entries costs less than setting the parent's runs up.
    static constexpr int ShortestParentIndex = 32;
    static bool Worthwhile(const C &parent) { return parent.IndexedNames.Count() >= ShortestParentIndex; }

    bool Sort() {
        if (!Worthwhile(parent) || from[0].SameNameAsPrevious != C::KIndexedName::SortedWithRuns ||
            (from[0].Reuse & C::KIndexedName::OrderedStrictly) == 0)
            return false;
        if (!InheritedIndexMap(index, type, parent, s.staticPlaces, s.ownEntries)) return false;
        SetParentSpans();
        // The own entries are kept apart: the sorted index is written over the unsorted one, which
        // is written again should a pair turn out to have no order.
        out = index.Items();
        outCount = index.Count();
        s.markedRuns.clear();
        if (!PlaceAll() || placed != outCount) {
            RewriteUnsortedIndex(index, type);
            return false;
        }
        if (outCount == 0) return true;
        out[0].SameNameAsPrevious = C::KIndexedName::SortedWithRuns;
        for (const auto &[first, last] : s.markedRuns) MarkRun(index, first, last, type);
        out[0].Reuse |= C::KIndexedName::OrderedStrictly;
        return true;
    }

private:
    // The places of each kind's records in the parent's lists: an entry outside them is not trusted.
    void SetParentSpans() {
        const C &p = parent;
        const std::pair<int, int> lists[] = {
            {KindNestedClass, p.Classes.Count()},
            {KindNestedEvent, p.Events.Count()},
            {KindNestedEnum, p.Enums.Count()},
            {KindTemplateParam, p.TemplateParams.Count()},
            {KindField, p.Fields.Count()},
            {KindStaticField, p.StaticFields.Count()},
            {KindProperty, p.Properties.Count()},
            {KindMethod, p.Routines.Count()},
            {KindStaticMethod, p.StaticRoutines.Count()},
            {KindVirtualMethod, p.Rttis.Count() != 0 ? int(p.Rttis[0].VirtualRoutines.Count()) : 0},
        };
        for (const auto &[kind, count] : lists) {
            lowest[kind] = kind == KindVirtualMethod ? 1 : 0;
            spread[kind] = uint32_t(std::max(count - int(lowest[kind]), 0));
        }
    }

    static constexpr long long OutsideParentLists = -1, NotInherited = -2;
    // The place in the class's list of the copy of the parent's entry `entry`: OutsideParentLists
    // for an entry outside the parent's lists, NotInherited for a static routine the class does not
    // inherit (an operator).
    long long InheritedPosition(const C::KIndexedName &entry) const {
        const unsigned kind = entry.Kind;
        if (kind >= unsigned(KindLimit) || entry.Position - lowest[kind] >= spread[kind]) return OutsideParentLists;
        if (kind != KindStaticMethod) return entry.Position;
        if (entry.Position >= s.staticPlaces.size()) return OutsideParentLists;
        const int place = s.staticPlaces[entry.Position];
        return place < 0 ? NotInherited : place;
    }

    // The class's entry for the parent's entry `entry`: 1, 0 for an entry the class does not
    // inherit (a template parameter, an operator), -1 for an entry outside the parent's lists.
    int Map(const C::KIndexedName &entry, C::KIndexedName &copy) const {
        const long long position = InheritedPosition(entry);
        if (position == OutsideParentLists) return -1;
        copy.Position = entry.Position;
        copy.Kind = entry.Kind;
        copy.SameNameAsPrevious = 0;
        copy.Inherited = 1;
        copy.Reuse = 0;
        if (entry.Kind == KindTemplateParam || position == NotInherited) return 0;
        copy.Position = uint32_t(position);
        return 1;
    }

    int RunEnd(int first) const {
        int end = first + 1;
        while (end < fromCount && from[end].SameNameAsPrevious == 1) ++end;
        return end;
    }

    // The own entries in order, each group of one name put where the parent's runs have its name.
    bool PlaceAll() {
        const std::vector<C::KIndexedName> &own = s.ownEntries;
        KeyTable &keys = s.ownKeys;
        keys.Reset(own.data(), int(own.size()));
        std::vector<int> &ownOrder = s.ownOrder;
        ownOrder.resize(own.size());
        for (size_t k = 0; k < own.size(); ++k) ownOrder[k] = int(k);
        std::sort(ownOrder.begin(), ownOrder.end(),
                  [&](int a, int b) { return rules.Less(keys[size_t(a)], keys[size_t(b)]); });
        int next = 0;
        for (size_t group = 0; group < ownOrder.size();) {
            const SortKey &first = keys[size_t(ownOrder[group])];
            size_t end = group + 1;
            while (end < ownOrder.size() && rules.SameName(first, keys[size_t(ownOrder[end])])) ++end;
            const std::u16string_view name = rules.NameOf(first);
            const C::KIndexedName *at = std::partition_point(from + next, from + fromCount, [&](const C::KIndexedName &e) {
                return CompareMemberNames(e.Name(parent), name) < 0;
            });
            const int place = int(at - from);
            if (!PlaceParentRuns(next, place)) return false;
            const int runEnd = place < fromCount && CompareMemberNames(from[place].Name(parent), name) == 0 ? RunEnd(place) : place;
            if (runEnd == place && end == group + 1) {
                // A name of its own alone: nothing to order, nothing to mark.
                if (placed == outCount) return false;
                C::KIndexedName &entry = out[placed++];
                entry = own[size_t(ownOrder[group])];
                entry.SameNameAsPrevious = 0;
                entry.Reuse = 0;
            } else if (!PlaceRun(place, runEnd, group, end)) {
                return false;
            }
            next = runEnd;
            group = end;
        }
        return PlaceParentRuns(next, fromCount);
    }

    // The parent's runs in [first, end) (whole runs) without own entries of their names: the runs
    // whose every entry is kept are copied as they stand, the others placed.
    bool PlaceParentRuns(int first, int end) {
        int k = first;
        while (k < end) {
            // Copied while kept; at an entry that is not, its run is written again by placing.
            int runStart = k, writtenRunStart = placed;
            for (; k < end && (from[k].Reuse & KeyKept) != 0; ++k) {
                if (from[k].SameNameAsPrevious != 1) {
                    runStart = k;
                    writtenRunStart = placed;
                }
                if (placed == outCount || !CopyKept(from[k], out[placed++])) return false;
            }
            if (k == end) break;
            if (from[k].SameNameAsPrevious != 1) {
                runStart = k;
                writtenRunStart = placed;
            }
            placed = writtenRunStart;
            const int runEnd = RunEnd(k);
            if (runEnd > end || !PlaceRun(runStart, runEnd, 0, 0)) return false;
            k = runEnd;
        }
        return true;
    }

    // The class's entry for a kept entry of the parent: the same but for a static routine's place,
    // the run start (the parent's first entry says more) and the kept key alone.
    bool CopyKept(const C::KIndexedName &entry, C::KIndexedName &copy) const {
        copy = entry;
        const long long position = InheritedPosition(entry);
        if (position < 0) return false;
        copy.Position = uint32_t(position);
        copy.SameNameAsPrevious = entry.SameNameAsPrevious == 1 ? 1 : 0;
        copy.Reuse = KeyKept;
        return entry.Inherited != 0;
    }

    // The parent's place of the kept entry k of the run being placed.
    int KeptAt(int k) const { return keptContiguous ? keptFirst + k : s.keptAt[size_t(k)]; }

    // A parent's entry kept in order, as the class's entry, for comparing.
    SortKey KeptKey(int k, C::KIndexedName &entry) const {
        CopyKept(from[KeptAt(k)], entry);
        return SortKey(&entry);
    }

    // The parent's run [first, end) with the own entries ownOrder[group, groupEnd) of its name: the
    // entries whose keys changed and the own ones are sorted and merged among the kept ones, which
    // stand in order already; every pair the merge makes neighbours must be strictly ordered.
    bool PlaceRun(int first, int end, size_t group, size_t groupEnd) {
        if (end - first == 1 && group == groupEnd) {
            // One entry alone: nothing to order, nothing to mark.
            C::KIndexedName copy;
            const int mapped = Map(from[first], copy);
            if (mapped == 1) {
                if (placed == outCount) return false;
                copy.Reuse = KeyKept;
                out[placed++] = copy;
            }
            return mapped >= 0;
        }
        std::vector<C::KIndexedName> &added = s.runEntries;
        added.clear();
        C::KIndexedName copy;
        int keptCount = 0, keptLast = -1;
        keptFirst = -1;
        for (int k = first; k < end; ++k) {
            if ((from[k].Reuse & KeyKept) != 0) {
                if (keptFirst < 0) keptFirst = k;
                keptLast = k;
                ++keptCount;
                continue;
            }
            const int mapped = Map(from[k], copy);
            if (mapped < 0) return false;
            if (mapped == 1) added.push_back(copy);
        }
        keptContiguous = keptCount == 0 || keptLast - keptFirst + 1 == keptCount;
        if (!keptContiguous) {
            s.keptAt.clear();
            for (int k = first; k < end; ++k)
                if ((from[k].Reuse & KeyKept) != 0) s.keptAt.push_back(k);
        }
        for (size_t o = group; o < groupEnd; ++o) added.push_back(s.ownEntries[size_t(s.ownOrder[o])]);
        const int addedCount = int(added.size());
        if (keptCount + addedCount > outCount - placed) return false;
        KeyTable &keys = s.runKeys;
        keys.Reset(added.data(), addedCount);
        std::vector<int> &order = s.runOrder;
        order.resize(size_t(addedCount));
        for (int k = 0; k < addedCount; ++k) order[size_t(k)] = k;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return rules.LessOfOneName(keys[size_t(a)], keys[size_t(b)]); });
        // The last added entry, as a key for the strict test of the next one.
        C::KIndexedName previousEntry, probeEntry;
        SortKey previous;
        bool previousAdded = false;
        const int start = placed;
        int kept = 0;
        const auto writeKept = [&](int until) {
            for (; kept < until; ++kept) {
                C::KIndexedName &entry = out[placed];
                if (!CopyKept(from[KeptAt(kept)], entry)) return false;
                entry.SameNameAsPrevious = placed++ != start ? 1 : 0;
            }
            return true;
        };
        for (int a : order) {
            const SortKey &key = keys[size_t(a)];
            int low = kept, high = keptCount;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (rules.LessOfOneName(KeptKey(middle, probeEntry), key)) low = middle + 1; else high = middle;
            }
            // The entry before the place, kept or added, and the kept one after it must stand strictly
            // before and after.
            if (low > kept || !previousAdded) {
                if (low > 0 && !rules.StrictlyBefore(KeptKey(low - 1, previousEntry), key, 0)) return false;
            } else if (!rules.StrictlyBefore(previous, key, 0)) {
                return false;
            }
            if (low < keptCount && !rules.StrictlyBefore(key, KeptKey(low, probeEntry), 0)) return false;
            if (!writeKept(low)) return false;
            C::KIndexedName &entry = out[placed];
            entry = added[size_t(a)];
            entry.SameNameAsPrevious = placed++ != start ? 1 : 0;
            entry.Reuse = entry.Inherited != 0 ? KeyKept : 0;
            previous = key;
            previousAdded = true;
        }
        if (!writeKept(keptCount)) return false;
        if (placed - start > 1) s.markedRuns.emplace_back(start, placed - 1);
        return true;
    }

    C::KIndexedNames &index;
    C &type;
    C &parent;
    const C::KIndexedName *from;
    const int fromCount;
    const KeyOrder rules;
    SortScratch &s;
    C::KIndexedName *out = nullptr;
    int outCount = 0, placed = 0;
    // The kept entries of the run being placed: from keptFirst on, or where keptAt says.
    int keptFirst = -1;
    bool keptContiguous = true;
    uint32_t lowest[KindLimit] = {}, spread[KindLimit] = {};
};
}  // namespace

bool SortIndexedNamesFromParent(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    C *parent = SingleIndexedParent(type);
    if (parent == nullptr || !SortFromParent::Worthwhile(*parent)) return false;
    SortFromParent fromParent(index, type, *parent, Scratch());
    return fromParent.Sort();
}

#ifndef NDEBUG
namespace {
// An index with the marks of the records its entries stand for (none for fields and properties).
struct MarkedIndex {
    MarkedIndex(const C::KIndexedNames &index, const C &type) : entries(index.begin(), index.end()) {
        for (const C::KIndexedName &entry : entries) {
            int32_t *mark = entry.Member(type) != nullptr ? MarkOf(entry, type) : nullptr;
            if (mark != nullptr) marks.emplace_back(mark, *mark);
        }
    }
    void Restore(C::KIndexedNames &index) const {
        std::copy(entries.begin(), entries.end(), index.Items());
        for (const auto &[mark, value] : marks) *mark = value;
    }
    bool Same(const MarkedIndex &other, const C::KIndexedNames &index) const {
        if (index.Count() != int(entries.size()) || marks != other.marks) return false;
        const auto bytes = [](const C::KIndexedName &e) {
            return std::make_tuple(e.Position, e.Kind, e.SameNameAsPrevious, e.Inherited, e.Reuse);
        };
        for (size_t k = 0; k < entries.size(); ++k)
            if (bytes(entries[k]) != bytes(other.entries[k])) return false;
        return true;
    }
    std::vector<C::KIndexedName> entries;
    std::vector<std::pair<int32_t *, int32_t>> marks;
};
}  // namespace
#endif

void SortIndexedNames(KScriptClass::KIndexedNames &index, KScriptClass &type) {
#ifndef NDEBUG
    // Debug builds sort every class both ways and expect one index and the same marks.
    const MarkedIndex unsorted(index, type);
    if (!SortIndexedNamesFromParent(index, type)) return SortIndexedNamesInFull(index, type);
    const MarkedIndex fromParent(index, type);
    unsorted.Restore(index);
    SortIndexedNamesInFull(index, type);
    if (!MarkedIndex(index, type).Same(fromParent, index)) throw EKUnexpectedExecutionPoint();
#else
    if (!SortIndexedNamesFromParent(index, type)) SortIndexedNamesInFull(index, type);
#endif
}

void SortIndexedNamesInFull(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    std::vector<int> &order = Scratch().order;
    if (!TotalOrder(index, type, order)) return SortIndexedNamesByExchange(index, type);
    // Position k receives entry order[k]; an inherited entry keeps its key unless its mark changes.
    C::KIndexedName *entries = index.Items();
    std::vector<C::KIndexedName> &sorted = Scratch().sorted;
    sorted.resize(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        sorted[k] = entries[order[k]];
        sorted[k].Reuse = sorted[k].Inherited != 0 ? KeyKept : 0;
    }
    std::copy(sorted.begin(), sorted.end(), entries);
    const std::vector<char> &sameName = Scratch().sameName;
    MarkRuns(index, type, sameName);
    WriteRuns(index, [&](int k) { return sameName[size_t(k)] != 0; });
    if (index.Count() != 0) entries[0].Reuse |= C::KIndexedName::OrderedStrictly;
}

void SortIndexedNamesByExchange(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    C::KIndexedName *entries = index.Items();
    const int count = index.Count();
    // The exchanges leave ties as they fall: a derived class sorts this index's entries afresh.
    for (int k = 0; k < count; ++k) entries[k].Reuse = 0;
    int runStart = 0;
    for (int i = 0; i < count; ++i) {
        bool sameFollows = false;
        for (int j = i + 1; j < count; ++j) {
            const int order = CompareMemberNames(entries[i].Name(type), entries[j].Name(type));
            if (order > 0) {
                std::swap(entries[i], entries[j]);
                sameFollows = false;
            } else if (order == 0) {
                sameFollows = true;
                if (Precedes(entries[j], entries[i], type)) std::swap(entries[i], entries[j]);
            }
        }
        if (sameFollows) continue;
        MarkRun(index, runStart, i, type);
        runStart = i + 1;
    }
    WriteRuns(index, [&](int k) { return CompareMemberNames(entries[k - 1].Name(type), entries[k].Name(type)) == 0; });
}
