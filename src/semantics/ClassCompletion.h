// Class completion (pass 1): the fixed sequence of steps that turns a class as the declaration
// parser left it into a completed one, parents always before the classes that derive from them.
// A chain of the classes whose completion is under way, outermost first, detects inheritance and
// containment cycles: a class met again while it is in the chain closes one.
#pragma once

#include "base/ScriptEngine.h"
#include "core/Klist.h"
#include "core/Kstrings.h"

class KScriptClass;
struct KScriptLookup;

// An item of a class chain: a class whose completion is under way and why (0 asked for, a parent
// completed first or parents resolved on demand; 1 the class of a field held by value).
struct KClassesChainItem {
    int Reason;
    KScriptClass *Class;
};
using KClassesChain = KList<KClassesChainItem, int>;

// Pass 1: walks Root with CompleteClassPass until a walk completes no class (a class made during a
// walk after the walk passed its list, such as a pointer class in Internal or an instance of a
// generic already walked, is left to the next walk); from then on a new pointer class is completed
// when it is made.
void CompleteAllClasses(KScriptEngine *engine);
// The pass-1 callback of the class walker: completes the class unless it is complete already.
void CompleteClassPass(KScriptEngine *engine, KScriptClass *type);
// Completes one class with a chain of its own ({0, class}). Callers that must not complete a class
// twice test its flag 0x20 first.
void CompleteClass(KScriptEngine *engine, KScriptClass *type);
// Only the parents, implicit members and member index of the class, with a chain of its own; for
// the name resolver, which needs the member index of a class pass 1 has not reached yet.
void ResolveParentsWithNewChain(KScriptEngine *engine, KScriptClass *type);
// The completion steps of one class, which must be the chain's last item and not complete yet.
void CompleteClassInChain(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain);
// Adds the implicit comparisons, resolves the parent names (of every part), declares the implicit
// constructor and destructor and builds the member index; sets flag 0x10. Entered at most once per
// class: a class whose parents are being resolved meanwhile raises EKUnexpectedExecutionPoint.
void ResolveParents(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain);
// A public default constructor for a reference class without a constructor of its own (private
// for the root object class), and a public destructor for every class that has none.
void AddImplicitConstructorDestructor(KScriptEngine *engine, KScriptClass *type);
// Completes every parent that is not complete yet, the chain passed down; a parent already in the
// chain is reported as a cycle at its parent record.
void CompleteParentsFirst(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain);

// Index of the first chain item whose class is `type`, searched from the first; -1 when none.
int FindInClassChain(const KClassesChain &chain, const KScriptClass *type);
// The texts of the chain's classes from the first item of `type` to the last, joined by ", ".
UString ClassChainText(const KClassesChain &chain, const KScriptClass *type);
// The cycle message for `type`, found in the chain while the chain's last class is completed.
UString ClassCycleText(KClassesChain &chain, const KScriptClass *type);

// The class behind a name lookup: the found object for KindClass, KindEnum and KindEvent, the class
// an entry holds for KindNestedClass, KindNestedEvent, KindNestedEnum and KindTemplateParam (for
// the last the argument class of an instance's template parameter); null otherwise.
KScriptClass *GetResolvedClass(const KScriptLookup &lookup);
