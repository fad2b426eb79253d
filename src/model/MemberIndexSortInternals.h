// What the files of the member index's sort share: reading the records behind entries (marks,
// ranks, creation order) and the marks of runs of equal names. Everything is in
// `member_index_sort`, out of the way of the other model files' helpers; each file keeps its own
// steps in an anonymous namespace.
#pragma once

#include <cstdint>
#include <vector>

#include "model/MemberIndex.h"
#include "model/Routine.h"

namespace member_index_sort {

using C = KScriptClass;

inline constexpr unsigned char KeyKept = C::KIndexedName::KeyKept;

// The mark of a member record of a lookup kind; null for fields and properties, which carry
// none.
inline int32_t *MarkOfRecord(int kind, void *record) {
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
inline int32_t *MarkOf(const C::KIndexedName &entry, const C &type) {
    return MarkOfRecord(entry.Kind, entry.Member(type));
}

// The mark that names the indexed class: its members hide the entries so marked.
inline int32_t MarkNaming(const C &type) noexcept { return type.MarkNumber; }

// The rank of a record of a lookup kind in the indexed class (see IndexedNameRank).
inline int RecordRank(int kind, void *record, const C &type) {
    const int32_t *mark = MarkOfRecord(kind, record);
    if (mark == nullptr) return 3;
    if (*mark == 0) return 0;
    if (*mark == C::KMemberCommon::MarkAmbiguous) return 1;
    return *mark == MarkNaming(type) ? 2 : 3;
}

inline const KScriptObjRoutine *RoutineOfRecord(const void *record) {
    return static_cast<const C::KRoutineEnvelop *>(record)->Routine;
}
inline const KScriptObjRoutine *RoutineOf(const C::KIndexedName &entry, const C &type) {
    return RoutineOfRecord(entry.Member(type));
}

// Creation order in place of addresses, so that the index depends only on the sources.
inline int SerialOf(const C *type) noexcept { return type != nullptr ? type->Serial : -1; }
inline int SequenceOf(const KScriptObjRoutine *routine) noexcept {
    return routine != nullptr ? routine->Sequence : -1;
}

// The marks of the run of equal names [first, last] of a sorted index.
void MarkRun(C::KIndexedNames &index, int first, int last, C &type);
// The marks of every run of equal names of a sorted index, in the order of the runs; `sameName` tells
// for each position whether its name is its predecessor's (as the order's test found).
void MarkRuns(C::KIndexedNames &index, C &type, const std::vector<char> &sameName);

// Records the runs of a sorted index in its entries for the indexes of derived classes:
// `sameName(k)` tells whether entry k is named as entry k - 1.
template <class SameName> void WriteRuns(C::KIndexedNames &index, const SameName &sameName) {
    C::KIndexedName *entries = index.Items();
    for (int k = 1; k < index.Count(); ++k) entries[k].SameNameAsPrevious = sameName(k) ? 1 : 0;
    if (index.Count() != 0) entries[0].SameNameAsPrevious = C::KIndexedName::SortedWithRuns;
}

}  // namespace member_index_sort
