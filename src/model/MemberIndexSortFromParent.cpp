// The member index's sort from the one parent's sorted index. Along a chain almost every run of one
// name is the parent's run unchanged: its entries sort by the keys the parent sorted them by
// (inherited there, their marks left as they were by the parent's marks), so the run keeps its
// order and its marks without a comparison. Only the entries whose keys changed and the class's own
// ones are placed by comparing, and each place so found is checked strictly against its neighbours:
// the result is the one order the rules give.
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "model/MemberIndexSortKeys.h"

namespace member_index_sort {
namespace {

// A class's index from its one parent's sorted index. False, the index untouched, where the
// parent's index cannot be used or a pair has no order: the sort in full decides then.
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

    // The end of the parent's run of one name that begins at `first`.
    int RunEnd(int first) const {
        int end = first + 1;
        while (end < fromCount && from[end].SameNameAsPrevious == 1) ++end;
        return end;
    }

    // Writes the next entry of the class's index, alone in its run; false when the index is full.
    bool Append(const C::KIndexedName &entry, unsigned char reuse) {
        if (placed == outCount) return false;
        C::KIndexedName &copy = out[placed++];
        copy = entry;
        copy.SameNameAsPrevious = 0;
        copy.Reuse = reuse;
        return true;
    }

    // The own entries in order, each group of one name put where the parent's runs have its name.
    bool PlaceAll() {
        s.ownKeys.Reset(s.ownEntries.data(), int(s.ownEntries.size()));
        SortPositions(s.ownOrder, s.ownEntries.size(), PositionLess{s.ownKeys, rules});
        int next = 0;
        for (size_t group = 0; group < s.ownOrder.size();) {
            const size_t groupEnd = OwnGroupEnd(group);
            if (!PlaceOwnGroup(group, groupEnd, next)) return false;
            group = groupEnd;
        }
        return PlaceParentRuns(next, fromCount);
    }

    // The end of the group of own entries of one name that begins at ownOrder[group].
    size_t OwnGroupEnd(size_t group) const {
        const SortKey &first = s.ownKeys[size_t(s.ownOrder[group])];
        size_t end = group + 1;
        while (end < s.ownOrder.size() && rules.SameName(first, s.ownKeys[size_t(s.ownOrder[end])])) ++end;
        return end;
    }

    // The own entries ownOrder[group, groupEnd) of one name, after the parent's runs from `next` on
    // whose names come first, and with the parent's run of their name; `next` moves past that run.
    bool PlaceOwnGroup(size_t group, size_t groupEnd, int &next) {
        const std::u16string_view name = rules.NameOf(s.ownKeys[size_t(s.ownOrder[group])]);
        const C::KIndexedName *at = std::partition_point(from + next, from + fromCount, [&](const C::KIndexedName &e) {
            return CompareMemberNames(e.Name(parent), name) < 0;
        });
        const int place = int(at - from);
        if (!PlaceParentRuns(next, place)) return false;
        const int runEnd = place < fromCount && CompareMemberNames(from[place].Name(parent), name) == 0 ? RunEnd(place) : place;
        next = runEnd;
        // A name of its own alone: nothing to order, nothing to mark.
        if (runEnd == place && groupEnd == group + 1) return Append(s.ownEntries[size_t(s.ownOrder[group])], 0);
        return PlaceRun(place, runEnd, group, groupEnd);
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

    // The parent's run [first, end) with the own entries ownOrder[group, groupEnd) of its name: the
    // entries whose keys changed and the own ones are sorted and merged among the kept ones, which
    // stand in order already; every pair the merge makes neighbours must be strictly ordered.
    bool PlaceRun(int first, int end, size_t group, size_t groupEnd) {
        if (end - first == 1 && group == groupEnd) return PlaceLoneInherited(from[first]);
        if (!SplitRun(first, end, group, groupEnd)) return false;
        const size_t added = s.runEntries.size();
        if (run.keptCount + int(added) > outCount - placed) return false;
        s.runKeys.Reset(s.runEntries.data(), int(added));
        SortPositions(s.runOrder, added, PositionLessOfOneName{s.runKeys, rules});
        return MergeRun();
    }

    // A parent's entry alone in its run, without own entries of its name: nothing to order, nothing
    // to mark.
    bool PlaceLoneInherited(const C::KIndexedName &entry) {
        C::KIndexedName copy;
        const int mapped = Map(entry, copy);
        if (mapped == 1 && !Append(copy, KeyKept)) return false;
        return mapped >= 0;
    }

    // Splits the parent's run [first, end): its kept entries stay where the parent has them (noted
    // in `run`), the others, mapped, go to runEntries with the own entries ownOrder[group,
    // groupEnd). False for an entry outside the parent's lists.
    bool SplitRun(int first, int end, size_t group, size_t groupEnd) {
        std::vector<C::KIndexedName> &added = s.runEntries;
        added.clear();
        C::KIndexedName copy;
        int keptLast = -1;
        run.keptFirst = -1;
        run.keptCount = 0;
        for (int k = first; k < end; ++k) {
            if ((from[k].Reuse & KeyKept) != 0) {
                if (run.keptFirst < 0) run.keptFirst = k;
                keptLast = k;
                ++run.keptCount;
                continue;
            }
            const int mapped = Map(from[k], copy);
            if (mapped < 0) return false;
            if (mapped == 1) added.push_back(copy);
        }
        run.keptContiguous = run.keptCount == 0 || keptLast - run.keptFirst + 1 == run.keptCount;
        if (!run.keptContiguous) {
            s.keptAt.clear();
            for (int k = first; k < end; ++k)
                if ((from[k].Reuse & KeyKept) != 0) s.keptAt.push_back(k);
        }
        for (size_t o = group; o < groupEnd; ++o) added.push_back(s.ownEntries[size_t(s.ownOrder[o])]);
        return true;
    }

    // The parent's place of the kept entry k of the run being placed.
    int KeptAt(int k) const { return run.keptContiguous ? run.keptFirst + k : s.keptAt[size_t(k)]; }

    // A parent's entry kept in order, as the class's entry (written to `entry`), for comparing.
    SortKey KeptKey(int k, C::KIndexedName &entry) const {
        CopyKept(from[KeptAt(k)], entry);
        return SortKey(&entry);
    }

    // Writes the run being placed: the sorted run entries merged among the kept ones, each at its
    // place among them and checked strictly against its neighbours there.
    bool MergeRun() {
        run.start = placed;
        run.written = 0;
        const SortKey *previous = nullptr;  // the last run entry written
        for (int a : s.runOrder) {
            const SortKey &key = s.runKeys[size_t(a)];
            const int place = KeptPlace(key);
            if (!FitsAt(key, place, previous) || !WriteKept(place)) return false;
            C::KIndexedName &entry = out[placed];
            entry = s.runEntries[size_t(a)];
            entry.SameNameAsPrevious = placed++ != run.start ? 1 : 0;
            entry.Reuse = entry.Inherited != 0 ? KeyKept : 0;
            previous = &key;
        }
        if (!WriteKept(run.keptCount)) return false;
        if (placed - run.start > 1) s.markedRuns.emplace_back(run.start, placed - 1);
        return true;
    }

    // The place of `key` among the kept entries not written yet: the first that it stands before.
    int KeptPlace(const SortKey &key) const {
        C::KIndexedName probe;
        int low = run.written, high = run.keptCount;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (rules.LessOfOneName(KeptKey(middle, probe), key)) low = middle + 1; else high = middle;
        }
        return low;
    }

    // Whether `key` may stand before kept entry `place`: the entry before it (the last run entry
    // written, `previous`, when no kept one is left to write first, else the kept one) strictly
    // before, the kept one after it strictly after.
    bool FitsAt(const SortKey &key, int place, const SortKey *previous) const {
        C::KIndexedName probe;
        if (place > run.written || previous == nullptr) {
            if (place > 0 && !rules.StrictlyBefore(KeptKey(place - 1, probe), key, 0)) return false;
        } else if (!rules.StrictlyBefore(*previous, key, 0)) {
            return false;
        }
        return place >= run.keptCount || rules.StrictlyBefore(key, KeptKey(place, probe), 0);
    }

    // The kept entries of the run before kept entry `until` not written yet.
    bool WriteKept(int until) {
        for (; run.written < until; ++run.written) {
            C::KIndexedName &entry = out[placed];
            if (!CopyKept(from[KeptAt(run.written)], entry)) return false;
            entry.SameNameAsPrevious = placed++ != run.start ? 1 : 0;
        }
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
    // The run being placed: its kept entries (from keptFirst on, or where keptAt says), how many of
    // them are written, and its first place in the class's index.
    struct {
        int keptFirst = -1, keptCount = 0, written = 0, start = 0;
        bool keptContiguous = true;
    } run;
    uint32_t lowest[KindLimit] = {}, spread[KindLimit] = {};
};

}  // namespace
}  // namespace member_index_sort

bool SortIndexedNamesFromParent(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    using member_index_sort::SortFromParent;
    KScriptClass *parent = SingleIndexedParent(type);
    if (parent == nullptr || !SortFromParent::Worthwhile(*parent)) return false;
    return SortFromParent(index, type, *parent, member_index_sort::Scratch()).Sort();
}
