// Routine declarations: a routine header becomes a routine of its class, filed in the list its kind
// belongs to, followed by its parameters, an optional native-library clause, a constructor's parent
// initialisers and its body. Parameter lists and bodies are read the same way for events, indexers
// and accessors.
#pragma once

#include <memory>

#include "model/LocalVars.h"
#include "model/ScriptClass.h"
#include "parser/Code.h"

class KScriptEngine;
class KScriptObjRoutine;
class KScriptParsedType;

// Declares a routine of declaration kind `kind` (KScriptObjRoutine::Declare...) in `owner`: makes it
// (named after the reader's last token), files it (methods and constructors in the routines, static
// methods, operators and casts in the static routines, virtual and override methods at the end of
// the own virtual table, a destructor as its entry 0), applies the rules of its kind and, except for
// the implicit kinds, reads the rest of the declaration from the reader's position after the "(".
// `access` is 0 (none written, stored as private), 1 private, 2 protected or 3 public.
// `resultType`, when set, becomes the type of the routine's result: it is taken out at the moment
// the routine owns it, so an error before stays with the caller's holder and one after with the
// class. `operatorId` names an overloaded operator's row of the operator table (DeclareOperator).
// Returns the routine's entry (for virtual-table kinds a KScriptClass::KRtti::KVirtualRoutineEnvelop),
// valid until its list grows.
KScriptClass::KRoutineEnvelop *DeclareRoutine(KScriptEngine *engine, int kind, KScriptClass *owner, int access,
                                              std::unique_ptr<KScriptParsedType> &resultType, int operatorId);
// The same without a result type, for procedures, constructors and destructors. The implicit
// constructor and destructor (pass 1's) are made from the owner's name alone: the reader is not used.
KScriptClass::KRoutineEnvelop *DeclareRoutine(KScriptEngine *engine, int kind, KScriptClass *owner, int access);

// Reads formal parameters ("ref" or "out", a type name, a name; separated by ",") up to and
// including a word of `closing` and appends them to `parameters` (its list made on first use), each
// owned by `owner`. `operatorParameters` refuses "ref" and "out". A name given twice in the list is
// reported.
void ParseParameters(KScriptEngine *engine, KScriptObj *owner, KScriptLocalVars &parameters,
                     const KCode::KLexemeSet &closing, bool operatorParameters);

// Reads a routine's body from its "{" to the matching "}" into its body block, made here unless
// the routine has one already (a constructor's initialisers).
void ParseRoutineBody(KScriptEngine *engine, KScriptObjRoutine *routine);
