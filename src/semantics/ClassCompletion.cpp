#include "semantics/ClassCompletion.h"

#include "model/MemberIndex.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "parser/Code.h"
#include "parser/RoutineDeclaration.h"
#include "semantics/IntrinsicMembers.h"
#include "semantics/MemberTypes.h"
#include "semantics/ParentClasses.h"

namespace {

// Marks the class as having its parents resolved for as long as the resolution runs.
class KParentsResolution {
public:
    KParentsResolution(KScriptEngine &engine, KScriptClass *type) : list(engine.ClassesResolvingParents) {
        for (KScriptClass *under : list)
            if (under == type) throw EKUnexpectedExecutionPoint();
        list.Add(type);
        this->type = type;
    }
    KParentsResolution(const KParentsResolution &) = delete;
    KParentsResolution &operator=(const KParentsResolution &) = delete;
    ~KParentsResolution() {
        for (int i = list.Count() - 1; i >= 0; --i)
            if (list[i] == type) {
                list.Delete(i);
                return;
            }
    }

private:
    KList<KScriptClass *, int> &list;
    KScriptClass *type = nullptr;
};

// One level of completion work on the stack. Completion recurses for every parent (and contained
// value) that must come first, so it shares the reader's nesting guard: a chain deeper than the
// reader allows ends with the nesting message at the class reached, never with an exhausted stack.
class KCompletionLevel {
public:
    KCompletionLevel(KCode &code, const KScriptClass *type) : code(code) {
        if (code.NestingDepth >= KCode::MaxNestingDepth) code.LastToken = type->Range();
        code.EnterNesting();
    }
    KCompletionLevel(const KCompletionLevel &) = delete;
    KCompletionLevel &operator=(const KCompletionLevel &) = delete;
    ~KCompletionLevel() { --code.NestingDepth; }

private:
    KCode &code;
};

// True when the class declares a constructor itself.
bool DeclaresConstructor(const KScriptClass &type) {
    const auto &routines = type.Routines;
    for (int i = int(routines.Count()) - 1; i >= 0 && routines[i].DeclaringClass == &type; --i)
        if (routines[i].Routine != nullptr && (routines[i].Routine->Flags & KScriptObjRoutine::FlagConstructor) != 0)
            return true;
    return false;
}

// A chain of its own for one outermost step; its block goes with it, whatever happens.
template <class Step> void RunWithNewChain(KScriptClass *type, Step step) {
    KClassesChain chain;
    chain.Add(KScriptEngine::KClassesChainItem{0, type});
    step(chain);
}

}  // namespace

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
    KCompletionLevel level(*engine->Code, type);
    if ((type->Flags & KScriptClass::FlagParentsResolved) == 0) ResolveParents(engine, type, chain);
    CompleteParentsFirst(engine, type, chain);
    ResolveMemberTypes(engine, type);
    CheckDuplicateRoutines(engine, type);
    // The field layout, override rules and hiding check join here, in this order.
    type->Flags |= KScriptClass::FlagPass1Done;
    // The routine frames and the completion of the instances the class uses join here.
}

void ResolveParents(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    KParentsResolution underWay(*engine, type);
    KCompletionLevel level(*engine->Code, type);
    AddImplicitComparisons(engine, type);
    if (type->Rttis[0].Parent != nullptr) CheckPartialParents(engine, type, chain);
    AddImplicitConstructorDestructor(engine, type);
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
    if (first == nullptr || first == engine->ClassObject) return;
    for (int i = 0; i < type->Rttis.Count(); ++i) {
        auto *parent = static_cast<KScriptClass *>(type->Rttis[i].Parent);
        if ((parent->Flags & KScriptClass::FlagPass1Done) == 0) {
            if (FindInClassChain(chain, parent) >= 0)
                engine->Code->ReportErrorAt(ClassCycleText(chain, parent), type->Rttis[i].Position);
            chain.Add(KScriptEngine::KClassesChainItem{0, parent});
            CompleteClassInChain(engine, parent, chain);
            chain.Decrease();
        }
        // The layout of the parent's part joins here.
    }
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
    return UString(u"Циклическая зависимость включающая классы '") + type->GetText() + u"' и '" +
           chain.Last().Class->GetText() + u"' (" + ClassChainText(chain, type) + u")";
}

KScriptClass *GetResolvedClass(const KScriptLookup &lookup) {
    switch (lookup.Kind) {
    case KScriptClass::KindClass:
    case KScriptClass::KindEnum:
    case KScriptClass::KindEvent:
        return static_cast<KScriptClass *>(lookup.Found);
    case KScriptLookup::KindNestedClass:
        return static_cast<const KScriptClass::KClassEnvelop *>(lookup.Found)->Class;
    case KScriptLookup::KindEvent:
        return static_cast<const KScriptClass::KEventEnvelop *>(lookup.Found)->Event;
    case KScriptLookup::KindEnum:
        return static_cast<const KScriptClass::KEnumEnvelop *>(lookup.Found)->Enum;
    case KScriptLookup::KindTemplateParam:
        return dynamic_cast<KScriptClass *>(static_cast<const KScriptClass::KTemplateParam *>(lookup.Found)->Argument);
    default:
        return nullptr;
    }
}
