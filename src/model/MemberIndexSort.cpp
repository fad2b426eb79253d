// The member index's sort: the way each class's index is sorted, from the parent's index or in
// full, one file each; both read the order of names (MemberIndex.h) and the working storage
// (MemberIndexSortKeys.h) from below, and neither calls back here. Within a run of equal names the
// sort leaves what the exchange sort leaves (MemberIndexSortByExchange.cpp); the sort in full and
// the sort from the parent's index find that order faster wherever the rules order every pair.
#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "model/MemberIndexSortKeys.h"

#ifndef NDEBUG
namespace member_index_sort {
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
}  // namespace member_index_sort
#endif

void SortIndexedNames(KScriptClass::KIndexedNames &index, KScriptClass &type) {
#ifndef NDEBUG
    // Debug builds sort every class both ways and expect one index and the same marks.
    using member_index_sort::MarkedIndex;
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
