// Access rules of name resolution: whether the class on whose behalf a name is resolved may use a
// non-public nested class, event or enum, and which copy of a field or property an expression
// names. A denial stores an error at the name and an info at the member's declaration, then ends
// the compile with KScriptParseError; the other errors are reported at the name.
#pragma once

#include "model/ScriptLookup.h"

class KScriptContext;
class KScriptNamed;
class KScriptEngine;

// The nested class, event or enum entry (lookup kind 55, 56 or 57) that a member lookup in `scope`
// found, used on behalf of `current` (a class, or a namespace that may use public entries only). A
// public entry passes; otherwise it passes inside `scope`, in a class that holds an accessible copy
// of the entry, and in a class nested at any depth inside `scope`.
void CheckNestedEntityAccess(KScriptEngine *engine, const KScriptLookup &lookup, KScriptClass *scope,
                             KScriptNamed *current, const KScriptLexeme &name);

// The field, static field or property (lookup kind 49, 50, 51) that a lookup in `scope` found, named
// at `name` at the start of an operand (mode 3) or after "." on a value (mode 4), in the code of
// `current`. In mode 3 an instance member named outside its class is replaced in `lookup` by the
// copy `current` holds of it.
void ApplyMemberAccessRules(KScriptEngine *engine, int mode, KScriptLookup &lookup, KScriptClass *scope,
                            KScriptNamed *current, const KScriptLexeme &name);
