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
// The instances a name in an expression brings in after pass 1: `named` (the class the name
// denotes, or the class its member was found in) first when it is an instance not complete yet,
// then every instance made since the last such completion (along the name's qualifiers and generic
// arguments, or by the completions themselves), each with the classes and events nested in it.
void CompleteNamedInstances(KScriptEngine *engine, KScriptClass *named);
