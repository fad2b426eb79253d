// Pass 2: the class walker visits every class and each is assembled once, its parents first: the
// operator and cast rules, its own field initialisers compiled into built expressions, then its own
// accessors and routines appended to the assembly code. The order in which this pass reaches
// routines is the order of their code in the image.
#pragma once

#include "core/Kowners.h"
#include "semantics/ClassWalker.h"

class KScriptObj;
class KScriptObjRoutine;

// What pass 2 hands the members that carry code to: the compiler's own steps, or a test's.
struct KClassAssemblySteps {
    void (*BuildInitializer)(KScriptEngine *engine, KObjectPtrOwner<KScriptObj *> *holder, bool release,
                             KScriptClass *scope, KScriptObjRoutine *routine, KScriptClass *type);
    void (*AssembleRoutine)(KScriptEngine *engine, KScriptObjRoutine *routine, KScriptClass *type);
};

// The compiler's own: BuildExpressionToBuiltExp and AssembleRoutine.
const KClassAssemblySteps &CompilerAssemblySteps();

// Applies `action` to every parent of `type` (the root object class excepted), recursively and in
// the order of the parent records, then to `type`. A parent that pass 2 has finished is not
// entered again: its own parents were finished before it.
void VisitParentsFirst(KScriptEngine *engine, KScriptClass *type, ClassPassCallback action);

// Assembles `type` once; a class finished before is passed over. A pointer class is only marked
// finished; an enum or event only has its operators checked.
void AssembleClass(KScriptEngine *engine, KScriptClass *type, const KClassAssemblySteps &steps);
void AssembleClass(KScriptEngine *engine, KScriptClass *type);

// The walker's callback of pass 2: AssembleClass through VisitParentsFirst.
void AssembleClassPass(KScriptEngine *engine, KScriptClass *type);

// Pass 2: walks every class from the root namespace with `pass`, again and again until a walk
// finishes no further class (an instance first named inside a body is made during a walk).
void AssembleAllClasses(KScriptEngine *engine, ClassPassCallback pass = AssembleClassPass);
