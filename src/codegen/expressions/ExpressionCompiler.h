// The expression compiler: the walk over the items of a parsed expression, which turns them into
// code in a work (KBuildParsingWork) with a compile-time image of the operand stack, and the entry
// points by which statements, initialisers and constructor prologues compile their expressions.
//
// The walk hands every item to the step of its kind: literals and names push operands (with the
// code that fixes where they live), operators go to the operator stack, "." is compiled at once.
// It stops at an item that closes the expression (":" or the end of "?", "," or ")" of an argument
// list) or when the items run out; then the pending operators are applied and a value that the
// statement drops is released.
#pragma once

#include "codegen/expressions/WorksPool.h"
#include "core/Kowners.h"
#include "model/LocalVars.h"
#include "parser/ParsedType.h"

class KRtStackWind;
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

// The this parameter of `routine`: the parameter after the result slot of a function, or the first
// one, when its modifier is this; null without a routine or in a static one.
KScriptLocalVars::KLocalVar *FindThisParameter(KScriptObjRoutine *routine);

// Compiles a whole expression in `work` with the routine's this parameter and the expression's own
// discard mark; with `resolve` its exception routes are resolved too.
void BuildExpression(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                     KScriptContext *scope, KScriptObjRoutine *routine, KScriptClass *type, bool resolve);

// Statement kinds (keyword rows) of BuildStatementExpression.
enum : int {
    StatementReturn = 7,
    StatementFor = 8,
    StatementIf = 11,
    StatementThrow = 19,
    StatementExpression = 71,
};

// Compiles the expression of a statement of kind `context` and appends its code to the routine code
// (the engine's assembly code), its leftover routes to `blockRoutes`. A used value is checked for
// its context: an if or for condition must be bool and ends with the false jump, whose route the
// statement code finishes; a thrown value must be an object and ends with the routed pad in front
// of the throw. The works pool is empty afterwards, also when an error ends the compile.
void BuildStatementExpression(KScriptEngine *engine, KScriptParsedExp *expression, int context,
                              KScriptContext *scope, KScriptObjRoutine *routine, KScriptClass *type,
                              KRtStackWind &blockRoutes);

// Compiles the initialiser (a field's) that `holder` holds, in the scope of its class, and makes
// the holder hold a KScriptBuiltExp in its place. With `deleteParsed` the parsed expression is
// deleted; without it (an instance's copy of a generic's field, which starts with the generic's
// shared expression) it is only let go.
void BuildExpressionToBuiltExp(KScriptEngine *engine, KObjectPtrOwner<KScriptObj *> *holder, bool deleteParsed,
                               KScriptClass *scope, KScriptObjRoutine *routine, KScriptClass *type);

// Appends a compiled chunk (code and its route records) at the end of the routine code; its routes
// join `blockRoutes` at their final positions. The chunk is left as it was.
void AppendBuiltCode(KScriptEngine *engine, KBytecode &code, const KRtStackWind &routes, KRtStackWind &blockRoutes);

// The stack bytes of the arguments of a call of a routine with these parameters: every declared
// parameter after the result slot and the this parameter, each by its slot size. An empty list
// takes 0.
int CallArgumentsSize(const KScriptLocalVars &parameters);
