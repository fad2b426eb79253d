// The class walker: every pass that works class by class (pass 1, pass 2, the RTTI pass and the
// release of unresolved types after a failed pass 1) visits the program model through one walk.
#pragma once

class KScriptClass;
class KScriptContext;
class KScriptEngine;

// The operation a walk applies to one class (also an enum or an event).
using ClassPassCallback = void (*)(KScriptEngine *engine, KScriptClass *type);

// Calls `callback` once for every class, struct, enum and event below `scope` (a namespace or a
// class) and, unless `skipInstances`, for every instance of a generic; a generic itself is never
// passed. An outer class comes before its nested classes, nested classes (depth first) before the
// enums and events of the same class, and the own entries of each list from the last declared to
// the first. Each list's count is read when the walk starts it, so entries added meanwhile (an
// instance made while pass 1 runs) are left to a later walk.
void ForEachClass(KScriptEngine *engine, KScriptContext *scope, bool skipInstances, ClassPassCallback callback);
