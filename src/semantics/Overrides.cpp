#include "semantics/Overrides.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "model/EntityTexts.h"
#include "model/IndexThresholds.h"
#include "model/LocalVars.h"
#include "model/Routine.h"
#include "model/RoutineSignatureHash.h"
#include "model/ScriptClass.h"
#include "semantics/ClassCompletion.h"
#include "semantics/SemanticErrorTexts.h"

namespace {

using namespace keyword_rows;
using KSlot = KScriptClass::KRtti::KVirtualRoutineEnvelop;
using KLocalVar = KScriptLocalVars::KLocalVar;

bool IsFunction(const KScriptObjRoutine &routine) noexcept { return routine.ObjectKind == KindFunction; }

UString Text(const KSlot &slot) { return RoutineEnvelopText(slot); }

// The word of an access level.
UString AccessWord(int access) {
    switch (access) {
    case KScriptClass::AccessPrivate:
        return KeywordText(RowPrivate);
    case KScriptClass::AccessProtected:
        return KeywordText(RowProtected);
    case KScriptClass::AccessPublic:
        return KeywordText(RowPublic);
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// The word of a parameter modifier; a parameter without one has none.
UString ModifierWord(int modifier) {
    if (modifier == KScriptLocalVars::ModifierRef || modifier == KScriptLocalVars::ModifierOut)
        return KeywordText(modifier);
    return UString();
}

// The result classes of routines, the last answer kept: an override is checked against the slot of
// every ancestor along a chain, and their results mostly name one class. The overriding routine,
// asked about at every one of those slots, is answered without reading its parameters again.
class KResultClasses {
public:
    const KScriptClass *Of(const KScriptObjRoutine &routine) { return OfType(routine.At(0).Type); }
    const KScriptClass *OfOverriding(const KScriptObjRoutine &routine) {
        if (&routine != overriding) {
            overridingClass = OfType(routine.At(0).Type);
            overriding = &routine;
        }
        return overridingClass;
    }

private:
    const KScriptClass *OfType(const KScriptObj *type) {
        if (type != lastType) {
            lastType = type;
            lastClass = dynamic_cast<const KScriptClass *>(type);
        }
        if (lastClass == nullptr) throw EKUnexpectedExecutionPoint();
        return lastClass;
    }

    const KScriptObjRoutine *overriding = nullptr;
    const KScriptClass *overridingClass = nullptr;
    const KScriptObj *lastType = nullptr;
    const KScriptClass *lastClass = nullptr;
};

// Whether slots have the signature of one routine. A slot that something overrides has the
// signature of its overriding routine, so along an inheritance chain, where every inherited slot
// one routine overrides holds the same overriding routine, one comparison answers for all of them.
class KSignatureMatch {
public:
    explicit KSignatureMatch(const KScriptObjRoutine &routine) : routine(routine) {}

    bool operator()(const KSlot &slot) {
        const KScriptObjRoutine *overriding = slot.OverridingRoutine;
        if (overriding != nullptr && overriding == lastOverriding) return lastAnswer;
        const bool answer = IsSameRoutineSignature(routine, *slot.Routine);
        if (overriding != nullptr) {
            lastOverriding = overriding;
            lastAnswer = answer;
        }
        return answer;
    }

private:
    const KScriptObjRoutine &routine;
    const KScriptObjRoutine *lastOverriding = nullptr;
    bool lastAnswer = false;
};

// A caller of the inherited routine reads the result as the inherited class: the same class, or a
// reference class whose object starts with the inherited class's part (the inherited class lies on
// its first-parent chain), so the reference needs no adjustment. Parents not resolved yet are
// resolved on the way.
bool IsUsableResult(KScriptEngine *engine, const KScriptClass *own, const KScriptClass *inherited) {
    if (own == inherited) return true;
    const auto valueType = [](const KScriptClass *type) { return (type->Flags & KScriptClass::FlagValueType) != 0; };
    if (valueType(own) || valueType(inherited)) return false;
    for (auto *link = const_cast<KScriptClass *>(own); link != nullptr;
         link = dynamic_cast<KScriptClass *>(link->Rttis[0].Parent)) {
        if (link == inherited) return true;
        if ((link->Flags & KScriptClass::FlagParentsResolved) == 0) ResolveParentsWithNewChain(engine, link);
    }
    return false;
}

// Same name and the same declared parameter types, whatever their modifiers.
bool IsSameNameAndTypes(const KScriptObjRoutine &a, const KScriptObjRoutine &b) {
    if (!SameText(a.Name, b.Name)) return false;
    const int firstA = ImplicitParameterCount(a);
    const int firstB = ImplicitParameterCount(b);
    if (a.Count() - firstA != b.Count() - firstB) return false;
    for (int i = firstA, j = firstB; i < a.Count(); ++i, ++j)
        if (a.At(i).Type != b.At(j).Type) return false;
    return true;
}

[[noreturn]] void ReportModifierDifference(KScriptEngine *engine, const KSlot &own, const KSlot &inherited,
                                           const KLocalVar &ownParameter, const KLocalVar &inheritedParameter) {
    KDiagnostics &diagnostics = *engine->Diagnostics;
    diagnostics.StoreError(
        FillText(OverrideModifierDiffers, *ownParameter.Name, Text(own), ModifierWord(ownParameter.Modifier)),
        ownParameter.Range);
    diagnostics.StoreInfo(FillText(InheritedParameterModifier, *inheritedParameter.Name, Text(inherited),
                                   ModifierWord(inheritedParameter.Modifier)),
                          inheritedParameter.Range);
    KDiagnostics::ThrowParseError();
}

// The rules for an own slot whose routine has the signature of an inherited one.
void CheckMatch(KScriptEngine *engine, const KSlot &own, const KSlot &inherited, KResultClasses &results) {
    const KScriptObjRoutine &r = *own.Routine;
    const KScriptObjRoutine &q = *inherited.Routine;
    KDiagnostics &diagnostics = *engine->Diagnostics;
    if ((r.Flags & KScriptObjRoutine::FlagOverride) == 0)
        diagnostics.ReportErrorAt(FillText(OverrideModifierMissing, (IsFunction(r) ? FunctionWord : ProcedureWord),
                                           Text(own), KeywordText(RowOverride)),
                                  r.Range());
    if (IsFunction(r) != IsFunction(q))
        diagnostics.ReportErrorAt(
            FillText(OverrideRoutineKindDiffers, (IsFunction(q) ? FunctionWord : ProcedureWord), Text(inherited),
                     (IsFunction(r) ? FunctionWordInstrumental : ProcedureWordInstrumental), Text(own),
                     (IsFunction(r) ? ProcedureWordInstrumental : FunctionWordInstrumental)),
            r.Range());
    if (IsFunction(r) && !IsUsableResult(engine, results.OfOverriding(r), results.Of(q)))
        diagnostics.ReportErrorAt(FillText(OverrideResultTypeDiffers, Text(inherited), Text(own)), r.Range());
    // The signatures match, modifiers included, so no parameter modifier can differ here.
    if (own.Access != inherited.Access)
        diagnostics.ReportErrorAt(FillText(OverrideAccessDiffers,
                                           (IsFunction(r) ? FunctionWordGenitive : ProcedureWordGenitive), Text(own),
                                           AccessWord(inherited.Access)),
                                  r.Range());
}

// What CheckMatch reads of an inherited slot besides the own one: the routine's kind, its result
// type (a function's) and the slot's access. A slot equal in all three to one that passed passes
// too, and its check (any parents it resolves included) is already done: along an inheritance chain
// an own routine matches one slot per ancestor, mostly all alike.
class KPassedMatch {
public:
    bool Covers(const KSlot &inherited) const {
        if (!known) return false;
        const KScriptObjRoutine &q = *inherited.Routine;
        if (inherited.Access != access || IsFunction(q) != function) return false;
        return !function || (ResultType(q) == resultType && resultType != nullptr);
    }
    void Remember(const KSlot &inherited) {
        const KScriptObjRoutine &q = *inherited.Routine;
        known = true;
        access = inherited.Access;
        function = IsFunction(q);
        resultType = function ? ResultType(q) : nullptr;
    }

private:
    // The type of a routine's result entry; null without one (the full check then reads it).
    static const KScriptObj *ResultType(const KScriptObjRoutine &routine) {
        return routine.List && routine.List->Count() > 0 ? routine.List->Items()[0].Type : nullptr;
    }

    bool known = false;
    bool function = false;
    int access = 0;
    const KScriptObj *resultType = nullptr;
};

// The inherited slots 1 .. firstOwn - 1 of a table, in order, that an own routine may match. With
// a few own slots every one is a candidate; with many, only those of the routine's signature hash,
// so that a class overriding many inherited routines does not compare every pair.
class KInheritedSlots {
public:
    KInheritedSlots(const KSlot *slots, int firstOwn, int ownCount) : firstOwn(firstOwn) {
        if (ownCount < IndexThresholds.OwnSlots) return;
        for (int i = 1; i < firstOwn; ++i) bySignature.File(*slots[i].Routine, i);
        hashed = true;
    }

    template <class Visit> void ForCandidates(const KScriptObjRoutine &routine, Visit visit) const {
        if (!hashed) {
            for (int i = 1; i < firstOwn; ++i) visit(i);
            return;
        }
        for (int i : bySignature.Of(routine)) visit(i);
    }

private:
    KPositionsBySignature bySignature;
    int firstOwn;
    bool hashed = false;
};

// An override that matches no inherited slot: when one differs from it only in parameter
// modifiers, that difference is what is wrong; otherwise there is nothing to override.
[[noreturn]] void ReportNothingOverridden(KScriptEngine *engine, const KSlot &own, const KSlot *inherited,
                                          int inheritedCount) {
    const KScriptObjRoutine &r = *own.Routine;
    for (int i = 0; i < inheritedCount; ++i) {
        KLocalVar *ownParameter = nullptr;
        KLocalVar *inheritedParameter = nullptr;
        if (IsSameNameAndTypes(r, *inherited[i].Routine) &&
            FindModifierDifference(r, *inherited[i].Routine, &ownParameter, &inheritedParameter))
            ReportModifierDifference(engine, own, inherited[i], *ownParameter, *inheritedParameter);
    }
    const bool function = IsFunction(r);
    engine->Diagnostics->ReportErrorAt(
        FillText(OverriddenRoutineMissing, (function ? FunctionWordGenitive : ProcedureWordGenitive), Text(own),
                 KeywordText(RowOverride), (function ? FunctionWord : ProcedureWord), KeywordText(RowVirtual)),
        r.Range());
}

}  // namespace

void CheckOverrideRules(KScriptEngine *engine, KScriptClass *type) {
    KScriptClass::KRtti::KVirtualRoutines &table = type->Rttis[0].VirtualRoutines;
    const int count = table.Count();
    const int firstOwn = count - table.OwnCount;
    // Slot 0 holds the destructor and is never matched.
    if (firstOwn < 1) throw EKUnexpectedExecutionPoint();
    KSlot *slots = table.Items();
    KResultClasses results;
    const KInheritedSlots inherited(slots, firstOwn, table.OwnCount);
    for (int s = firstOwn; s < count; ++s) {
        KSlot &own = slots[s];
        KSignatureMatch sameSignature(*own.Routine);
        KPassedMatch passed;
        bool found = false;
        inherited.ForCandidates(*own.Routine, [&](int i) {
            if (!sameSignature(slots[i])) return;
            if (!passed.Covers(slots[i])) {
                CheckMatch(engine, own, slots[i], results);
                passed.Remember(slots[i]);
            }
            slots[i].OverridePartOffset = own.PartOffset;
            slots[i].OverridingRoutine = own.Routine;
            found = true;
        });
        if (!found && (own.Routine->Flags & KScriptObjRoutine::FlagOverride) != 0)
            ReportNothingOverridden(engine, own, slots + 1, firstOwn - 1);
    }
}
