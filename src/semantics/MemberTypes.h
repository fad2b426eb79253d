// Member types and duplicate signatures, two steps of class completion after the parents: every
// type a class's own members name in parsed form (fields, static fields, properties, indexers,
// parameters and locals of its routines and accessors, an event's parameters) becomes the class,
// enum or event it denotes; then two routines with one signature, or two indexers over one
// parameter list, end the compile.
#pragma once

class KScriptClass;
class KScriptContext;
class KScriptEngine;
class KScriptNamed;
class KScriptObjRoutine;
class KScriptLocalVars;

// Resolves every own type slot of the class still holding a parsed type: own fields, static fields,
// properties (with their accessors), indexers (with their accessors), an event's parameters (in the
// scope that declares the event), then the routines the class declares itself.
void ResolveMemberTypes(KScriptEngine *engine, KScriptClass *type);
// The parameter types, then the local types, of one routine, resolved in `type`.
void ResolveRoutineTypes(KScriptEngine *engine, KScriptObjRoutine *routine, KScriptClass *type);
// The parsed types among the entries of `parameters`, resolved in `scope` on behalf of it. A parsed
// type is deleted once resolved, unless `scope` shares it with a generic (a class with a template
// origin).
void ResolveParameterTypes(KScriptEngine *engine, KScriptLocalVars &parameters, KScriptNamed *scope);

// Ends the compile at the first pair of own routines with one signature (casts: also one target
// type), or of indexers over one parameter list of which at least one is the class's own.
void CheckDuplicateRoutines(KScriptEngine *engine, KScriptClass *type);
// MessageModifierNotEnough/MessageModifierInfo (the pair differs only in a modifier) or
// MessageAlreadyExists/MessageDuplicateInfo about `first` (met later) and `second` (met earlier), then
// KScriptParseError.
[[noreturn]] void ReportDuplicateRoutine(KScriptEngine *engine, const KScriptObjRoutine &first,
                                         const KScriptObjRoutine &second);
