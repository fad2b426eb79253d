// Access rules: whether the class on whose behalf a name is resolved, or in whose code a member is
// used, may use a non-public nested class, event, enum, field, property, method, constructor or
// indexer, and which copy of an inherited member a use names. Name resolution asks about the
// entities and data members it reaches, member selection about the routine or indexer it chose; the
// rules and their texts (semantics/AccessTexts.h) are the same for both. A denial stores an error at
// the use and an info at the member's declaration, then ends the compile with KScriptParseError; the
// other errors are reported at the use.
#pragma once

#include "model/ScriptLookup.h"

class KScriptContext;
class KScriptNamed;
class KScriptEngine;

// The nested class, event or enum entry that a member lookup in `scope` found, used on behalf of
// `current` (a class, or a namespace that may use public entries only). A public entry passes;
// otherwise it passes inside `scope`, in a class that holds an accessible copy of the entry, and in a
// class nested at any depth inside `scope`.
void CheckNestedEntityAccess(KScriptEngine *engine, const KScriptLookup &lookup, KScriptClass *scope,
                             KScriptNamed *current, const KScriptLexeme &name);

// The field, static field or property that a lookup in `scope` found, named at `name` at the start
// of an operand (ResolveModeOperand) or after "." on a value (ResolveModeMember), in the code of
// `current`. At the start of an operand an instance member named outside its class is replaced in
// `lookup` by the copy `current` holds of it.
void ApplyMemberAccessRules(KScriptEngine *engine, int mode, KScriptLookup &lookup, KScriptClass *scope,
                            KScriptNamed *current, const KScriptLexeme &name);

// The method, virtual method, static method or constructor entry in `cursor` that member selection
// chose in the class `cursor.Class`, named at `name` in the code of `context` (null outside a class):
// without an object (ResolveModeOperand), on a value (ResolveModeMember), or with no access test
// (any other mode; constructors are tested in every mode, static methods only without an object or
// on a value). An instance method named without an object outside its class is replaced in `cursor`
// by the entry `context` holds for it. Returns whether the method is to be called directly, not
// through its virtual slot: named through its class in its own class, or through a held entry.
bool ApplyRoutineAccessRules(KScriptEngine *engine, int mode, KScriptClass *context, KScriptLookup &cursor,
                             const KScriptLexeme &name);

// The indexer `cursor.Class->Indexers[cursor.Index]` used on a value in the code of `context`: on a
// value of `context` or of a class derived from it judged by `context`'s own entry for the same
// accessors, elsewhere public only. The denial is reported at `callRange`.
void CheckIndexerAccess(KScriptEngine *engine, KScriptClass *context, const KScriptLookup &cursor,
                        const KScriptLexeme &callRange);
