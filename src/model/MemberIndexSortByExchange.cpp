// The member index's sort by exchange: position by position the least remaining entry is brought
// forward, and a run of equal names is marked as soon as its last entry is in place. Ties that no
// rule orders stay as the exchanges leave them, so the procedure itself is part of the result; the
// other ways of sorting give exactly its result and come back to it where a pair has no order.
#include <utility>

#include "model/MemberIndexSortInternals.h"

namespace member_index_sort {
namespace {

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

// Brings the least of the entries from position i on to position i by exchanges; true when a later
// entry bears the same name (the run of that name goes on).
bool BringLeastForward(C::KIndexedName *entries, int i, int count, const C &type) {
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
    return sameFollows;
}

}  // namespace
}  // namespace member_index_sort

void SortIndexedNamesByExchange(KScriptClass::KIndexedNames &index, KScriptClass &type) {
    using member_index_sort::C;
    C::KIndexedName *entries = index.Items();
    const int count = index.Count();
    // The exchanges leave ties as they fall: a derived class sorts this index's entries afresh.
    for (int k = 0; k < count; ++k) entries[k].Reuse = 0;
    int runStart = 0;
    for (int i = 0; i < count; ++i) {
        if (member_index_sort::BringLeastForward(entries, i, count, type)) continue;
        member_index_sort::MarkRun(index, runStart, i, type);
        runStart = i + 1;
    }
    member_index_sort::WriteRuns(index, [&](int k) {
        return CompareMemberNames(entries[k - 1].Name(type), entries[k].Name(type)) == 0;
    });
}
