// The member index's sort in full. Where the rules order every pair of entries, the exchange sort
// leaves the entries simply in sorted order: that order is found in n log n, from the one parent's
// sorted index where there is one, and checked strictly pair by pair; otherwise (a pair the rules
// leave unordered) the exchanges are made.
#include <algorithm>
#include <vector>

#include "model/MemberIndexSortKeys.h"

namespace member_index_sort {
namespace {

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

// The positions of the keys that are not among `inherited` (the class's own entries), in index order.
void CollectOwn(size_t count, const std::vector<int> &inherited, std::vector<char> &taken, std::vector<int> &own) {
    own.clear();
    Reserve(taken, count);
    taken.assign(count, 0);
    for (int position : inherited) taken[size_t(position)] = 1;
    for (size_t k = 0; k < count; ++k)
        if (!taken[k]) own.push_back(int(k));
}

// Puts each run of one name of the inherited entries (in the parent's order, sorted by name) in
// order; `runs` tells where the runs begin when `runsKnown`, else names are compared.
void SortInheritedRuns(const KeyTable &keys, const KeyOrder &order, std::vector<int> &inherited,
                       const std::vector<char> &runs, bool runsKnown) {
    const PositionLess less{keys, order};
    const PositionLessOfOneName lessInRun{keys, order};
    for (size_t first = 0; first < inherited.size();) {
        size_t last = first + 1;
        if (runsKnown)
            while (last < inherited.size() && runs[last] != 0) ++last;
        else
            while (last < inherited.size() &&
                   order.SameName(keys[size_t(inherited[first])], keys[size_t(inherited[last])]))
                ++last;
        // Along a chain a run mostly keeps its order from the parent: checking is linear, sorting is not.
        // (A run with a pair the rules leave unordered fails the strict test below either way.)
        const auto begin = inherited.begin() + long(first), end = inherited.begin() + long(last);
        if (last - first > 1) runsKnown ? SortRun(begin, end, lessInRun) : SortRun(begin, end, less);
        first = last;
    }
}

// Writes a candidate order: the inherited keys in their order with the sorted own ones put in among
// them, and for each place what is known of its name against the previous one's.
class CandidateOrder {
public:
    CandidateOrder(const std::vector<int> &inherited, const std::vector<char> &runs, bool runsKnown,
                   std::vector<int> &result, std::vector<signed char> &known)
        : inherited(inherited), runs(runs), runsKnown(runsKnown), result(result), known(known) {}

    // Each own key before the first inherited key it does not stand after. False unless every one
    // of the `count` keys is either inherited or own.
    bool Merge(const std::vector<int> &own, const PositionLess &less, size_t count) {
        Reserve(result, count);
        result.resize(count);
        Reserve(known, count);
        known.resize(count);
        for (int key : own) {
            const auto place = std::lower_bound(inherited.begin() + long(next), inherited.end(), key, less);
            TakeInherited(size_t(place - inherited.begin()));
            TakeOwn(key);
        }
        TakeInherited(inherited.size());
        return placed == count;
    }

private:
    // The inherited keys before position `end` of `inherited` not taken yet.
    void TakeInherited(size_t end) {
        if (next == end) return;
        known[placed] = afterInherited ? RelationAt(next) : NamesUnknown;
        result[placed++] = inherited[next++];
        for (; next < end; ++next, ++placed) {
            known[placed] = RelationAt(next);
            result[placed] = inherited[next];
        }
        afterInherited = true;
    }
    void TakeOwn(int key) {
        known[placed] = NamesUnknown;
        result[placed++] = key;
        afterInherited = false;
    }
    // The name of inherited key k against the inherited key before it.
    signed char RelationAt(size_t k) const {
        return runsKnown ? (runs[k] != 0 ? NamesSame : NamesAfter) : NamesUnknown;
    }

    const std::vector<int> &inherited;
    const std::vector<char> &runs;
    const bool runsKnown;
    std::vector<int> &result;
    std::vector<signed char> &known;
    size_t next = 0, placed = 0;
    // Whether the last key taken is the inherited one before inherited[next].
    bool afterInherited = false;
};

// A candidate for the sorted order from the parent's finished index: the inherited entries come in
// the parent's order, sorted by name already, and need only each run of one name put in order; the
// class's own entries are sorted and put in among them. False when the parent's index cannot be used.
// `result` receives the positions of the keys in that order, `known` for each place of the result
// the relation of its name to the previous one's.
bool OrderFromParent(const KeyTable &keys, const KeyOrder &order, C::KIndexedNames &index, C &type,
                     std::vector<int> &result, std::vector<signed char> &known) {
    SortScratch &scratch = Scratch();
    std::vector<int> &inherited = scratch.inherited;
    std::vector<char> &runs = scratch.runs;
    if (!InheritedIndexOrder(index, type, inherited, &runs)) return false;
    // The parent's index tells where its runs of one name begin: they need no comparing of names.
    const bool runsKnown = !inherited.empty() && runs.size() == inherited.size();
    std::vector<int> &own = scratch.own;
    CollectOwn(keys.size(), inherited, scratch.taken, own);
    SortInheritedRuns(keys, order, inherited, runs, runsKnown);
    const PositionLess less{keys, order};
    std::sort(own.begin(), own.end(), less);
    return CandidateOrder(inherited, runs, runsKnown, result, known).Merge(own, less, keys.size());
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
// serial): the exchanges themselves then decide. A class with one parent starts from the parent's
// sorted index. The runs of equal names are left in the scratch's sameName.
bool TotalOrder(C::KIndexedNames &index, C &type, std::vector<int> &order) {
    KeyTable &keys = Scratch().keys;
    keys.Reset(index.Items(), index.Count());
    const KeyOrder rules(type);
    std::vector<char> &sameName = Scratch().sameName;
    std::vector<signed char> &known = Scratch().known;
    if (!OrderFromParent(keys, rules, index, type, order, known) ||
        !OrderedStrictly(keys, order, rules, sameName, &known)) {
        SortPositions(order, keys.size(), PositionLess{keys, rules});
        if (!OrderedStrictly(keys, order, rules, sameName, nullptr)) return false;
    }
    return true;
}

// Puts the index in `order` (position k receives entry order[k]) and writes the marks and runs; an
// inherited entry keeps its key unless its mark changes.
void WriteSortedIndex(C::KIndexedNames &index, C &type, const std::vector<int> &order) {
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

}  // namespace
}  // namespace member_index_sort

void SortIndexedNamesInFull(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    std::vector<int> &order = member_index_sort::Scratch().order;
    if (!member_index_sort::TotalOrder(index, type, order)) return SortIndexedNamesByExchange(index, type);
    member_index_sort::WriteSortedIndex(index, type, order);
}
