// The member-name index of a class and the hiding rule.
//
// Inheritance works by copy: when the parents of a class are resolved, the entries of every parent's
// member lists are copied to the front of the class's own lists, and an index sorted by name is built
// over every named member, own and inherited. While sorting, runs of equal names are examined and
// the member records marked: -1 when a name reaches the class by more than one path or parent, or
// the class itself when a member it declares hides an inherited one. Whether such hiding is allowed
// is decided later by CheckMemberHiding.
#pragma once

#include <string_view>
#include <vector>

#include "core/Kstrings.h"
#include "model/ScriptClass.h"

class KDiagnostics;

// The order of member names, for the sort and the index scan alike: UTF-16 units as unsigned 16-bit
// values, a prefix before the longer text. Negative, zero or positive.
inline int CompareMemberNames(const char16_t *a, int aLength, const char16_t *b, int bLength) noexcept {
    const int common = aLength < bLength ? aLength : bLength;
    for (int i = 0; i < common; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}
inline int CompareMemberNames(std::u16string_view a, std::u16string_view b) noexcept {
    return CompareMemberNames(a.data(), int(a.size()), b.data(), int(b.size()));
}

// The entries a class contributes to an index, slot 0 of its own virtual table included: as a
// parent (`asParent`) without its template parameters and without its operators and casts, which
// are not inherited. A class without parent records raises the records' index error.
int CountNamedMembers(const KScriptClass &type, bool asParent);

// Copies the parents' members in front of the class's own entries in every member list and fills
// `index` (the class's own) unsorted. Every 16-bit list is first checked to take its inherited
// entries (else the list's capacity error, nothing changed). Slot 0 of a virtual table, which must
// hold the destructor of every class involved, is never indexed; an inherited copy of a private
// member loses flag value 1 except in the virtual table; operators and casts are not inherited.
// An entry stands for its record by its place in the class's list of the entry's kind (the own
// virtual table for KindVirtualMethod, whose record is the slot's KRoutineEnvelop part, as for
// KindMethod and KindStaticMethod).
void BuildIndexedNames(KScriptClass::KIndexedNames &index, KScriptClass &type);
// Reports message 90 (MemberListLimit.h) at the parent row of the first direct parent whose entries
// would carry one of the class's 16-bit member lists past what it holds when BuildIndexedNames takes
// them over; nothing when they all fit.
void CheckInheritedMemberRoom(KScriptClass &type, KDiagnostics &diagnostics);

// For a class with one parent whose index is built: the positions in the class's unsorted index
// (as BuildIndexedNames leaves it) of the copies of the parent's index entries, in the order of the
// parent's index, the entries the class does not inherit left out. False when the class has several
// parents or none, or the parent's index does not describe the class's copies. With `sameName`, when
// the parent's index is sorted with its runs marked (SameNameAsPrevious): for each element of
// `order`, 1 when its name is the previous element's, else 0; otherwise left empty.
bool InheritedIndexOrder(const KScriptClass::KIndexedNames &index, KScriptClass &type, std::vector<int> &order,
                         std::vector<char> *sameName = nullptr);

// Writes the index of a class whose lists hold their inherited entries again as BuildIndexedNames
// left it, unsorted.
void RewriteUnsortedIndex(KScriptClass::KIndexedNames &index, KScriptClass &type);

// The one parent of a class whose index is built; null for a class with several parents or none.
KScriptClass *SingleIndexedParent(KScriptClass &type);
// For a class whose one parent is `parent`, its unsorted index as BuildIndexedNames leaves it:
// `staticPlaces` receives for each static routine of the parent the place of its copy among the
// class's static routines (-1 for an operator, which is not inherited), `own` the class's own
// entries in index order. False when the index does not describe the class's lists.
bool InheritedIndexMap(const KScriptClass::KIndexedNames &index, KScriptClass &type, KScriptClass &parent,
                       std::vector<int> &staticPlaces, std::vector<KScriptClass::KIndexedName> &own);

// Sorts the index by name and writes the marks of the member records in runs of equal names.
// Within a run: fewer marks first, then the class's own members, then other declaring classes in
// creation order, then a class's routines in creation order.
void SortIndexedNames(KScriptClass::KIndexedNames &index, KScriptClass &type);
// The same by comparing every pair of entries; SortIndexedNames gives exactly its result.
void SortIndexedNamesByExchange(KScriptClass::KIndexedNames &index, KScriptClass &type);
// The two ways SortIndexedNames takes. From the one parent's sorted index: the runs whose entries
// keep the keys the parent sorted them by are taken over as they stand, the rest placed by
// comparing; false, nothing changed, where the parent's index cannot be used or a pair of entries
// has no order, and for a parent's index of fewer than 32 entries, where comparing costs less. In
// full: every entry compared, from the parent's order where there is one.
bool SortIndexedNamesFromParent(KScriptClass::KIndexedNames &index, KScriptClass &type);
void SortIndexedNamesInFull(KScriptClass::KIndexedNames &index, KScriptClass &type);

// The rank of an entry in the indexed class: 0 unmarked, 1 ambiguous, 2 hidden by a member of the
// class, 3 hidden elsewhere; fields, static fields and properties always 3.
int IndexedNameRank(const KScriptClass::KIndexedName &entry, const KScriptClass &type);

// Reports (MessageMemberHides, at the hiding member's declaration, ending the compile) the first member
// that hides an inherited one without leave: a member that is no routine needs the hide modifier;
// a routine may hide only what it overrides, a virtual routine with the same parameters.
void CheckMemberHiding(KScriptClass::KIndexedNames &index, KScriptClass &type, KDiagnostics &diagnostics);

// The hide flag of the member behind an entry of the index of `indexed`.
bool HasHideModifier(const KScriptClass::KIndexedName &entry, const KScriptClass &indexed);

// The text of the member behind an entry of the index of `indexed` for messages, and the position of
// its declaration (inside the model; the empty range for a member without one). Kinds outside
// KindField to KindProperty and KindNestedClass to KindVirtualMethod raise
// EKUnexpectedExecutionPoint.
UString IndexedNameText(const KScriptClass::KIndexedName &entry, const KScriptClass &indexed);
const KScriptLexeme *IndexedNameLexeme(const KScriptClass::KIndexedName &entry, const KScriptClass &indexed);
// The primary name of a member record of a lookup kind in the lists of `indexed` (see
// KIndexedName::Name); empty for a null record.
std::u16string_view MemberRecordName(int kind, const void *record, const KScriptClass &indexed) noexcept;
// The class that declares a member record of a lookup kind (an enum's holder); null for a null
// record and for template parameters, which only an instance's own entries stand for.
KScriptClass *MemberRecordDeclaringClass(int kind, const void *record) noexcept;
// The declaration position of a member record of a lookup kind: the field or property itself, the
// held class, event or enum, an instance's argument class, the routine; null for other kinds.
const KScriptLexeme *MemberRecordLexeme(int kind, const void *record);
