// The marks of runs of equal names of a sorted member index: members of the class hiding inherited
// ones, and names that reach the class by more than one path or parent.
#include "model/MemberIndexSortInternals.h"

namespace member_index_sort {
namespace {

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
    entry.Reuse = static_cast<unsigned char>(entry.Reuse & ~KeyKept);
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

// Whether a run of inherited entries is one overload set: routines of one declaring class, all
// different (entries hidden in an ancestor left out).
bool IsOverloadSet(const C::KIndexedName *entries, int first, int last, const C &type) {
    const C::KIndexedName *previous = nullptr;
    for (int k = first; k <= last; ++k) {
        const C::KIndexedName &entry = entries[k];
        if (HiddenInAncestor(entry, type)) continue;
        if (previous != nullptr &&
            !(IsRoutineKind(previous->Kind) && IsRoutineKind(entry.Kind) &&
              previous->DeclaringClass(type) == entry.DeclaringClass(type) &&
              RoutineOf(*previous, type) != RoutineOf(entry, type)))
            return false;
        previous = &entry;
    }
    return true;
}

// A run of inherited entries: one overload set stays unmarked; otherwise the name is ambiguous.
void MarkAmbiguousRun(C::KIndexedNames &index, int first, int last, const C &type) {
    C::KIndexedName *entries = index.Items();
    if (IsOverloadSet(entries, first, last, type)) return;
    for (int k = first; k <= last; ++k) {
        if (IndexedNameRank(entries[k], type) == 3) break;
        SetMark(entries[k], type, C::KMemberCommon::MarkAmbiguous);
    }
}

}  // namespace

void MarkRun(C::KIndexedNames &index, int first, int last, C &type) {
    if (last <= first) return;
    if (index.Items()[first].DeclaringClass(type) == &type)
        MarkHiddenByOwn(index, first, last, type);
    else
        MarkAmbiguousRun(index, first, last, type);
}

void MarkRuns(C::KIndexedNames &index, C &type, const std::vector<char> &sameName) {
    const int count = index.Count();
    if (sameName.size() != size_t(count)) throw EKUnexpectedExecutionPoint();
    for (int first = 0; first < count;) {
        int last = first;
        while (last + 1 < count && sameName[size_t(last) + 1] != 0) ++last;
        MarkRun(index, first, last, type);
        first = last + 1;
    }
}

}  // namespace member_index_sort

int IndexedNameRank(const KScriptClass::KIndexedName &entry, const KScriptClass &type) {
    return member_index_sort::RecordRank(entry.Kind, entry.Member(type), type);
}
