// The sort keys of index entries, the rules' order of them, and the sort's working storage: what
// the full sort and the sort from the parent's index share.
#pragma once

#include <algorithm>
#include <climits>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "model/MemberIndexSortInternals.h"

namespace member_index_sort {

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

// The rules' order of the keys of one indexed class.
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

// Positions of a key table in the rules' order: by the whole key, or (OfOneName) for keys known to
// be named alike.
struct PositionLess {
    const KeyTable &keys;
    const KeyOrder &rules;
    bool operator()(int a, int b) const { return rules.Less(keys[size_t(a)], keys[size_t(b)]); }
};
struct PositionLessOfOneName {
    const KeyTable &keys;
    const KeyOrder &rules;
    bool operator()(int a, int b) const { return rules.LessOfOneName(keys[size_t(a)], keys[size_t(b)]); }
};

// Makes `order` the positions 0 to count - 1 sorted by `less`.
template <class Less> void SortPositions(std::vector<int> &order, size_t count, const Less &less) {
    order.resize(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), less);
}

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
// This thread's working storage.
inline SortScratch &Scratch() {
    static thread_local SortScratch scratch;
    return scratch;
}

}  // namespace member_index_sort
