// Generic class instances: each use of a generic with an argument list (Name<int, Other>) denotes
// one instance, identified by the generic and its argument classes in order, made on first use and
// owned by the generic. This is the step of name resolution that reads the argument list.
#pragma once

#include "core/Klist.h"
#include "model/ParsedType.h"
#include "semantics/ClassCompletion.h"

class KScriptContext;
class KScriptNamed;
class KScriptDataType;

// An instance nested deeper than this (counting one level per instance around an argument and per
// pointer level) is refused, so a generic that names itself with a growing argument
// (class G<T> { G<G<T>> next; }) cannot make instances without end.
constexpr int MaxGenericNestingDepth = 32;

// The argument-list step: `open` is the "<" after the name whose lookup `result` holds. Resolves the
// arguments (from `current` outward; in a parent name from `scope`, the scope the name is read in,
// where a parameter name of `current`'s generic stands for `current`'s own argument), finds or makes
// the instance, and leaves KindClass with the instance in `result`. Returns the item after the ">".
// `mode`, `scope`, `current` and `chain` are those of the ResolveName call that met the "<".
const KScriptParsedType::KSeqItem *ResolveGenericArguments(KScriptEngine *engine, int mode,
                                                           const KScriptParsedType::KItems &items,
                                                           const KScriptParsedType::KSeqItem *open,
                                                           KScriptContext *scope, KScriptNamed *current,
                                                           KClassesChain &chain, KScriptLookup &result);

// The instance of `generic` for the argument classes, in order: the first one made with exactly
// these arguments, else a new one appended to the generic's instances and to the engine's instances
// to complete.
KScriptClass *FindOrMakeInstance(KScriptEngine *engine, KScriptClass *generic,
                                 const KList<KScriptDataType *, int> &arguments);

// The nesting depth of a type: 0 for a plain class, enum or event, one more per pointer level, and
// for an instance one more than its deepest argument.
int GenericNestingDepth(const KScriptDataType *type) noexcept;
