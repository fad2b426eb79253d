#include "semantics/ClassCompletion.h"

#include "core/Localization.h"
#include "base/CompilePlace.h"
#include "base/Diagnostics.h"
#include "base/NestingLimit.h"
#include "model/MemberIndex.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "parser/RoutineDeclaration.h"
#include "semantics/ClassLayout.h"
#include "semantics/ClassWalker.h"
#include "semantics/CompletionState.h"
#include "semantics/IntrinsicMembers.h"
#include "semantics/MemberTypes.h"
#include "semantics/Overrides.h"
#include "semantics/ParentClasses.h"
#include "semantics/RoutineFrames.h"
#include "semantics/SemanticErrorTexts.h"
#include "semantics/UsedClasses.h"

namespace {

// Keeps the class in one of the engine's lists of work under way for as long as the work runs;
// entering the same work for the class again meanwhile is an internal error, never a second round.
class KUnderWay {
public:
    KUnderWay(KList<KScriptClass *, int> &list, KScriptClass *type) : list(list), type(type) {
        for (KScriptClass *under : list)
            if (under == type) throw EKUnexpectedExecutionPoint();
        list.Add(type);
    }
    KUnderWay(const KUnderWay &) = delete;
    KUnderWay &operator=(const KUnderWay &) = delete;
    ~KUnderWay() {
        for (int i = list.Count() - 1; i >= 0; --i)
            if (list[i] == type) {
                list.Delete(i);
                return;
            }
    }

private:
    KList<KScriptClass *, int> &list;
    KScriptClass *type;
};

// One level of completion work on the stack. Completion recurses for every parent (and contained
// value) that must come first, so it keeps the parsers' nesting limit: a chain deeper than that
// ends with the nesting message at the class reached, never with an exhausted stack.
class KCompletionLevel {
public:
    KCompletionLevel(KScriptEngine &engine, const KScriptClass *type) : depth(engine.Completion->NestingDepth) {
        if (depth >= MaxNestingDepth)
            engine.Diagnostics->ReportErrorAt(InternationalMessage(MessageNestingTooDeep), type->Range());
        ++depth;
    }
    KCompletionLevel(const KCompletionLevel &) = delete;
    KCompletionLevel &operator=(const KCompletionLevel &) = delete;
    ~KCompletionLevel() { --depth; }

private:
    int &depth;
};

// The override rules over the class's own virtual table, then its parent rows.
void CheckOverrides(KScriptEngine *engine, KScriptClass *type) {
    if (type->Rttis[0].Parent == nullptr) return SetRootRow(engine, type);
    CheckOverrideRules(engine, type);
    FlattenRttiRows(engine, type);
}

// Completes the parents not complete yet, each with the chain passed down; a parent already in the
// chain closes a cycle, reported at its parent record.
void CompleteParents(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    for (int i = 0; i < type->Rttis.Count(); ++i) {
        auto *parent = static_cast<KScriptClass *>(type->Rttis[i].Parent);
        if ((parent->Flags & KScriptClass::FlagPass1Done) == 0) {
            if (FindInClassChain(chain, parent) >= 0)
                engine->Diagnostics->ReportErrorAt(ClassCycleText(chain, parent), type->Rttis[i].Position);
            chain.Add(KClassesChainItem{0, parent});
            CompleteClassInChain(engine, parent, chain);
            chain.Decrease();
        }
    }
}

// The steps of a completed class that may complete other classes with chains of their own: its
// static slots (whose value types are completed first), its routine frames and the instances it
// uses. They run only while no completion is under way, so that no class is completed from inside
// its own completion through a fresh chain.
void CompleteDeferredSteps(KScriptEngine *engine, KScriptClass *type) {
    for (int i = 0; i < type->StaticFields.Count(); ++i) {
        const KScriptClass::KField &field = type->StaticFields[i];
        if (field.DeclaringClass() != type) continue;
        KScriptClass *held = FieldClassOf(field);
        const unsigned char flags = held->Flags;
        if ((flags & KScriptClass::FlagValueType) != 0 && (flags & KScriptClass::FlagPass1Done) == 0)
            CompleteClass(engine, held);
    }
    LayoutStaticFields(engine, type);
    LayoutClassFrames(engine, type);
    if (type->TemplateOrigin != nullptr) CompleteTemplateArguments(engine, type);
    CompleteUsedClasses(engine, type);
}

// Works through the completion queue, to which the completions it causes add; one drainer at a
// time, and the queue is empty afterwards whatever happens.
void DrainCompletionQueue(KScriptEngine &engine) {
    struct KDrain {
        explicit KDrain(KCompletionState &state) : state(state) { state.DrainingCompletionQueue = true; }
        ~KDrain() {
            state.DrainingCompletionQueue = false;
            state.CompletionQueue.SetCount(0);
        }
        KCompletionState &state;
    } drain(*engine.Completion);
    KList<KScriptClass *, int> &queue = engine.Completion->CompletionQueue;
    for (int i = 0; i < queue.Count(); ++i) CompleteDeferredSteps(&engine, queue[i]);
}

// True when the class declares a constructor itself.
bool DeclaresConstructor(const KScriptClass &type) {
    const auto &routines = type.Routines;
    for (int i = int(routines.Count()) - 1; i >= 0 && routines[i].IsOwnOf(&type); --i)
        if (routines[i].Routine != nullptr && (routines[i].Routine->Flags & KScriptObjRoutine::FlagConstructor) != 0)
            return true;
    return false;
}

// A chain of its own for one outermost step; its block goes with it, whatever happens.
template <class Step> void RunWithNewChain(KScriptClass *type, Step step) {
    KClassesChain chain;
    chain.Add(KClassesChainItem{0, type});
    step(chain);
}

}  // namespace

void CompleteAllClasses(KScriptEngine *engine) {
    KCompletionState &state = *engine->Completion;
    int completed;
    do {
        completed = state.CompletedClassCount;
        ForEachClass(engine, engine->RootNamespace.get(), false, CompleteClassPass);
    } while (state.CompletedClassCount != completed);
    state.CompleteNewPointerClasses = true;
    state.InstancesToComplete.SetCount(0);  // every one is complete now
}

void CompleteClassPass(KScriptEngine *engine, KScriptClass *type) {
    if ((type->Flags & KScriptClass::FlagPass1Done) == 0) CompleteClass(engine, type);
}

void CompleteClass(KScriptEngine *engine, KScriptClass *type) {
    RunWithNewChain(type, [&](KClassesChain &chain) { CompleteClassInChain(engine, type, chain); });
}

void ResolveParentsWithNewChain(KScriptEngine *engine, KScriptClass *type) {
    RunWithNewChain(type, [&](KClassesChain &chain) { ResolveParents(engine, type, chain); });
}

void CompleteClassInChain(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    KCompletionState &state = *engine->Completion;
    const bool outermost = state.ClassesUnderCompletion.Count() == 0 && !state.DrainingCompletionQueue;
    try {
        KCompletionLevel level(*engine, type);
        const KCompilePlace place(*engine, type->Range());
        KUnderWay underWay(state.ClassesUnderCompletion, type);
        if ((type->Flags & KScriptClass::FlagParentsResolved) == 0) ResolveParents(engine, type, chain);
        CompleteParentsFirst(engine, type, chain);
        ResolveMemberTypes(engine, type);
        CheckDuplicateRoutines(engine, type);
        LayoutStructFields(engine, type, chain);
        CheckOverrides(engine, type);
        CheckMemberHiding(type->IndexedNames, *type, *engine->Diagnostics);
        type->Flags |= KScriptClass::FlagPass1Done;
        ++state.CompletedClassCount;
        state.CompletionQueue.Add(type);
    } catch (...) {
        if (outermost) state.CompletionQueue.SetCount(0);
        throw;
    }
    if (outermost) DrainCompletionQueue(*engine);
}

void ResolveParents(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    KUnderWay underWay(engine->Completion->ClassesResolvingParents, type);
    KCompletionLevel level(*engine, type);
    AddImplicitComparisons(engine, type);
    if (type->Rttis[0].Parent != nullptr) CheckPartialParents(engine, type, chain);
    AddImplicitConstructorDestructor(engine, type);
    CheckInheritedMemberRoom(*type, *engine->Diagnostics);
    BuildIndexedNames(type->IndexedNames, *type);
    SortIndexedNames(type->IndexedNames, *type);
    type->Flags |= KScriptClass::FlagParentsResolved;
}

void AddImplicitConstructorDestructor(KScriptEngine *engine, KScriptClass *type) {
    if ((type->Flags & KScriptClass::FlagValueType) == 0 && !DeclaresConstructor(*type)) {
        const int access = type == engine->ClassObject ? KScriptClass::AccessPrivate : KScriptClass::AccessPublic;
        DeclareRoutine(engine, KScriptObjRoutine::DeclareImplicitConstructor, type, access);
    }
    if (type->GetDestructor() == nullptr)
        DeclareRoutine(engine, KScriptObjRoutine::DeclareImplicitDestructor, type, KScriptClass::AccessPublic);
}

void CompleteParentsFirst(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    const KScriptObj *first = type->Rttis[0].Parent;
    if (first != nullptr && first != engine->ClassObject) CompleteParents(engine, type, chain);
    LayoutParentParts(engine, type);
}

int FindInClassChain(const KClassesChain &chain, const KScriptClass *type) {
    for (int i = 0; i < chain.Count(); ++i)
        if (chain[i].Class == type) return i;
    return -1;
}

UString ClassChainText(const KClassesChain &chain, const KScriptClass *type) {
    UString text;
    for (int i = FindInClassChain(chain, type); i >= 0 && i < chain.Count(); ++i) {
        if (!text.IsEmpty()) text += u", ";
        text += chain[i].Class->GetText();
    }
    return text;
}

UString ClassCycleText(KClassesChain &chain, const KScriptClass *type) {
    return FillText(ClassCycle, type->GetText(), chain.Last().Class->GetText(), ClassChainText(chain, type));
}

KScriptClass *GetResolvedClass(const KScriptLookup &lookup) {
    switch (lookup.Kind) {
    case KindClass:
    case KindEnum:
    case KindEvent:
        return static_cast<KScriptClass *>(lookup.Found);
    case KindNestedClass:
        return static_cast<const KScriptClass::KClassEnvelop *>(lookup.Found)->Class;
    case KindNestedEvent:
        return static_cast<const KScriptClass::KEventEnvelop *>(lookup.Found)->Event;
    case KindNestedEnum:
        return static_cast<const KScriptClass::KEnumEnvelop *>(lookup.Found)->Enum;
    case KindTemplateParam:
        return dynamic_cast<KScriptClass *>(static_cast<const KScriptClass::KTemplateParam *>(lookup.Found)->Argument);
    default:
        return nullptr;
    }
}
