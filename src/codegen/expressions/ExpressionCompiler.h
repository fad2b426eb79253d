// The expression compiler: the walk over the items of a parsed expression, which turns them into
// code in a work (KBuildParsingWork) with a compile-time image of the operand stack. Statements,
// initialisers and constructor prologues compile their expressions through the entry points of
// codegen/statements/StatementExpressions.h.
//
// The walk hands every item to the step of its kind: literals and names push operands (with the
// code that fixes where they live), operators go to the operator stack, "." is compiled at once.
// It stops at an item that closes the expression (":" or the end of "?", "," or ")" of an argument
// list) or when the items run out; then the pending operators are applied and a value that the
// statement drops is released.
#pragma once

#include "codegen/code/WorksPool.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"

class KScriptClass;
class KScriptContext;
class KScriptEngine;
class KScriptObjRoutine;

// Walks the items of `expression` from `start` in `work`: `scope` is where names are looked up,
// `routine` and `type` the routine and class whose code this is, `thisParameter` the routine's
// this parameter (null in a static context). With `discard` the expression is a statement whose
// value is dropped (MessageAssignmentExpected when it is no assignment, increment, decrement or call) and the
// operand stack is emptied; otherwise its top operand is the expression's value.
// `argumentModifier`: -1, or the ref / out row written before a call argument. Returns the item
// that ended the walk (an end item), or null when the items ran out. No items at all throws
// KException "Out of storage".
const KScriptParsedType::KSeqItem *CompileExpressionItems(KScriptEngine *engine, KBuildParsingWork *work,
                                                          KScriptParsedExp *expression,
                                                          const KScriptParsedType::KSeqItem *start,
                                                          KScriptContext *scope, KScriptObjRoutine *routine,
                                                          KScriptClass *type,
                                                          KScriptLocalVars::KLocalVar *thisParameter, bool discard,
                                                          int argumentModifier);
