// Name resolution: a parsed name (names joined by ".", perhaps led by "global", perhaps with generic
// arguments and pointer stars) becomes the entity it denotes. The first name is looked up from a
// scope outward, the rest through namespaces, classes, enums and events; the walk stops at the
// first name that denotes data or a method, or at the end of a type name. On the way the resolver
// resolves the parents and builds the member index of classes it passes and makes pointer classes.
// Every error ends the compile.
#pragma once

#include "model/ParsedType.h"
#include "semantics/ClassCompletion.h"

class KScriptContext;
class KScriptNamed;
class KScriptObjRoutine;
struct KScriptLookup;

// What a name is and who asks.
enum : int {
    ResolveModeNone = 0,     // a member chosen without a name under access rules: an indexer, an event invocation
    ResolveModeParent = 1,   // a parent-class name in a class declaration
    ResolveModeType = 2,     // the type of a member, parameter, local or event parameter; a generic argument
    ResolveModeOperand = 3,  // the name that begins an operand of an expression
    ResolveModeMember = 4,   // the member name after "." applied to a value
};

// Resolves the name that starts at `item` (a name item of `items`), looking the first name up from
// `scope` (in ResolveModeMember the class of the value before "."), and fills `result` (kind, found, last name
// item, through-type flag, the last member lookup's cursor). `routine` is the routine whose body
// holds an expression (ResolveModeOperand); `current` the class (or namespace) on whose behalf the name is
// resolved; `chain` the chain of the class completion under way (ResolveModeParent) or a new one. Returns the
// item at which the caller continues (null at the end of the items).
const KScriptParsedType::KSeqItem *ResolveName(KScriptEngine *engine, int mode,
                                               const KScriptParsedType::KItems &items,
                                               const KScriptParsedType::KSeqItem *item, KScriptContext *scope,
                                               KScriptObjRoutine *routine, KScriptNamed *current,
                                               KClassesChain &chain, KScriptLookup &result);
