// The hiding rule over a sorted member index, and the texts and positions of index entries.
#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "model/EntityTexts.h"
#include "model/IndexThresholds.h"
#include "model/LocalVars.h"
#include "model/MemberIndex.h"
#include "model/Routine.h"
#include "model/RoutineSignatureHash.h"
#include "model/ScriptLookup.h"

namespace {
using C = KScriptClass;
using L = KScriptLookup;

const C::KRoutineEnvelop &EnvelopOf(const C::KIndexedName &entry, const C &type) {
    return *static_cast<const C::KRoutineEnvelop *>(entry.Member(type));
}

const KScriptLexeme *RangeOf(const KScriptObj *object) { return object != nullptr ? &object->Range() : &EmptyLexeme; }
UString TextOf(const KScriptObj *object) { return object != nullptr ? object->GetText() : UString(); }

[[noreturn]] void ReportHiding(const C::KIndexedName &hiding, const C::KIndexedName &hidden, const C &type,
                               KDiagnostics &diagnostics) {
    const UString text = InternationalMessage(MessageMemberHides, IndexedNameText(hiding, type),
                                              IndexedNameText(hidden, type), KeywordText(keyword_rows::RowHide));
    diagnostics.ReportErrorAt(text, *IndexedNameLexeme(hiding, type));
}

// The routines a class declares itself in one run of equal names of its index, from the run's own
// entry `own` down to the run's start, in that order: the first of them with the parameters of a
// hidden routine is the one that may override it. A long run is searched by the hash of the
// signature (the name is the run's), so that many overloads hiding many inherited ones do not
// compare every pair.
class KOwnRoutines {
public:
    KOwnRoutines(const C::KIndexedName *entries, int own, const C &type) : entries(entries), own(own), type(type) {
        const std::u16string_view name = entries[own].Name(type);
        for (first = own; first > 0 && CompareMemberNames(entries[first - 1].Name(type), name) == 0;) --first;
        if (own - first < IndexThresholds.HidingRun) return;
        for (int k = own; k >= first; --k)
            if (IsOwnRoutine(entries[k])) bySignature.File(*RoutineOf(entries[k]), k);
        hashed = true;
    }

    int Kind(int k) const { return entries[k].Kind; }
    // The first entry, in the order above, whose routine has the parameters of `hidden`; -1 for none.
    int FirstWithParameters(const KScriptObjRoutine &hidden) const {
        if (!hashed) {
            for (int k = own; k >= first; --k)
                if (IsOwnRoutine(entries[k]) && IsSameParameterList(*RoutineOf(entries[k]), hidden)) return k;
            return -1;
        }
        for (int k : bySignature.Of(hidden))
            if (IsSameParameterList(*RoutineOf(entries[k]), hidden)) return k;
        return -1;
    }

private:
    bool IsOwnRoutine(const C::KIndexedName &entry) const {
        return entry.DeclaringClass(type) == &type && IsRoutineKind(entry.Kind);
    }
    const KScriptObjRoutine *RoutineOf(const C::KIndexedName &entry) const { return EnvelopOf(entry, type).Routine; }

    const C::KIndexedName *entries;
    int own;
    int first = 0;
    const C &type;
    KPositionsBySignature bySignature;
    bool hashed = false;
};

// A routine hides only what it overrides: the first own routine of the name with the hidden
// routine's parameters must exist, and both must be virtual. Anything else needs the hide modifier.
void CheckPair(const C::KIndexedName &hiding, const KOwnRoutines &routines, const C::KIndexedName &hidden,
               const C &type, KDiagnostics &diagnostics) {
    if (!IsRoutineKind(hiding.Kind)) {
        if (!HasHideModifier(hiding, type)) ReportHiding(hiding, hidden, type, diagnostics);
        return;
    }
    if (!IsRoutineKind(hidden.Kind)) ReportHiding(hiding, hidden, type, diagnostics);
    const int overriding = routines.FirstWithParameters(*EnvelopOf(hidden, type).Routine);
    if (overriding >= 0 && routines.Kind(overriding) == KindVirtualMethod && hidden.Kind == KindVirtualMethod) return;
    ReportHiding(hiding, hidden, type, diagnostics);
}

// The last own entry before `marked` in its run of equal names: the member that hides it.
int HidingEntry(const C::KIndexedName *entries, int marked, const C &type) {
    const std::u16string_view name = entries[marked].Name(type);
    for (int k = marked - 1; k >= 0 && CompareMemberNames(entries[k].Name(type), name) == 0; --k)
        if (entries[k].DeclaringClass(type) == &type) return k;
    throw EKUnexpectedExecutionPoint();
}
}  // namespace

void CheckMemberHiding(KScriptClass::KIndexedNames &index, KScriptClass &type, KDiagnostics &diagnostics) {
    const C::KIndexedName *entries = index.Items();
    const int count = index.Count();
    // A member hidden by one of the class's own stands behind it in its run of one name: where the
    // sort recorded the runs, the first entry of a run is passed over without reading its record.
    const bool runsKnown = count != 0 && entries[0].SameNameAsPrevious == C::KIndexedName::SortedWithRuns;
    // Where the sort kept an inherited entry's mark as it found it, the mark names no member of the class.
    const unsigned char kept =
        runsKnown && (entries[0].Reuse & C::KIndexedName::OrderedStrictly) != 0 ? C::KIndexedName::KeyKept : 0;
    int i = 1;
    while (i < count) {
        if ((runsKnown && entries[i].SameNameAsPrevious == 0) || (entries[i].Reuse & kept) != 0 ||
            IndexedNameRank(entries[i], type) != 2) {
            ++i;
            continue;
        }
        const int own = HidingEntry(entries, i, type);
        const KOwnRoutines routines(entries, own, type);
        for (; i < count && IndexedNameRank(entries[i], type) == 2; ++i)
            CheckPair(entries[own], routines, entries[i], type, diagnostics);
    }
}

bool HasHideModifier(const KScriptClass::KIndexedName &entry, const KScriptClass &indexed) {
    const void *member = entry.Member(indexed);
    switch (entry.Kind) {
    case KindField:
    case KindStaticField:
        return (static_cast<const C::KField *>(member)->Flags & C::FieldHide) != 0;
    case KindProperty:
        return (static_cast<const C::KProperty *>(member)->Flags & C::PropertyHide) != 0;
    case KindNestedClass:
        return (static_cast<const C::KClassEnvelop *>(member)->Flags & C::EnvelopHide) != 0;
    case KindNestedEvent:
        return (static_cast<const C::KEventEnvelop *>(member)->Flags & C::EnvelopHide) != 0;
    case KindNestedEnum:
        return (static_cast<const C::KEnumEnvelop *>(member)->Flags & C::EnvelopHide) != 0;
    case KindTemplateParam:
        return (static_cast<const C::KTemplateParam *>(member)->Flags & 1) != 0;
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        return (static_cast<const C::KRoutineEnvelop *>(member)->Flags & C::EnvelopHide) != 0;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

UString IndexedNameText(const KScriptClass::KIndexedName &entry, const KScriptClass &indexed) {
    const void *member = entry.Member(indexed);
    switch (entry.Kind) {
    case KindField:
    case KindStaticField:
        return FieldText(*static_cast<const C::KField *>(member));
    case KindProperty:
        return PropertyText(*static_cast<const C::KProperty *>(member));
    case KindNestedClass:
        return TextOf(static_cast<const C::KClassEnvelop *>(member)->Class);
    case KindNestedEvent:
        return TextOf(static_cast<const C::KEventEnvelop *>(member)->Event);
    case KindNestedEnum:
        return TextOf(static_cast<const C::KEnumEnvelop *>(member)->Enum);
    case KindTemplateParam: {
        const std::u16string_view name = entry.Name(indexed);
        return TextOf(entry.DeclaringClass(indexed)) + UString(u".") + UString(name.data(), int(name.size()));
    }
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        return RoutineEnvelopText(EnvelopOf(entry, indexed));
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

const KScriptLexeme *MemberRecordLexeme(int kind, const void *record) {
    switch (kind) {
    case KindField:
    case KindStaticField:
        return &static_cast<const C::KField *>(record)->Declaration->Position.Get();
    case KindProperty:
        return &static_cast<const C::KProperty *>(record)->Declaration->Position.Get();
    case KindNestedClass:
        return RangeOf(static_cast<const C::KClassEnvelop *>(record)->Class);
    case KindNestedEvent:
        return RangeOf(static_cast<const C::KEventEnvelop *>(record)->Event);
    case KindNestedEnum:
        return RangeOf(static_cast<const C::KEnumEnvelop *>(record)->Enum);
    case KindTemplateParam:
        return RangeOf(static_cast<const C::KTemplateParam *>(record)->Argument);
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        return RangeOf(static_cast<const C::KRoutineEnvelop *>(record)->Routine);
    default:
        return nullptr;
    }
}

const KScriptLexeme *IndexedNameLexeme(const KScriptClass::KIndexedName &entry, const KScriptClass &indexed) {
    const KScriptLexeme *position = MemberRecordLexeme(entry.Kind, entry.Member(indexed));
    if (position == nullptr) throw EKUnexpectedExecutionPoint();
    return position;
}
