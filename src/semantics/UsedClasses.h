// The generic instances a completed class uses: its instance arguments, the types of its members
// and the parameters and locals of its routines. Each one not complete yet is completed, so that
// pass 2 finds every instance it meets laid out.
#pragma once

class KScriptClass;
class KScriptEngine;
class KScriptObjRoutine;

// The template arguments of an instance that are themselves incomplete instances.
void CompleteTemplateArguments(KScriptEngine *engine, KScriptClass *type);
// The instances named by the class's fields, static fields, properties and indexers (with their
// accessors) and by the routines it declares itself, intrinsic routines aside.
void CompleteUsedClasses(KScriptEngine *engine, KScriptClass *type);
// The instances named by the routine's parameters (the implicit ones included) and locals.
void CompleteRoutineUsedClasses(KScriptEngine *engine, KScriptObjRoutine *routine);
