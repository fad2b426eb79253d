// The entry points by which statements, initialisers and constructor prologues compile their
// expressions: each takes works from the pool, compiles, checks what the statement needs of the
// value, resolves the exception routes and hands the code on; the pool is empty again afterwards.
#pragma once

#include "codegen/code/WorksPool.h"
#include "core/Kowners.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"

class KRtStackWind;
class KScriptClass;
class KScriptContext;
class KScriptEngine;
class KScriptObjRoutine;

// The this parameter of `routine`: the parameter after the result slot of a function, or the first
// one, when its modifier is this; null without a routine or in a static one.
KScriptLocalVars::KLocalVar *FindThisParameter(KScriptObjRoutine *routine);

// Compiles a whole expression in `work` with the routine's this parameter and the expression's own
// discard mark; with `resolve` its exception routes are resolved too.
void BuildExpression(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                     KScriptContext *scope, KScriptObjRoutine *routine, KScriptClass *type, bool resolve);

// Compiles the expression of a statement of kind `context` (KindReturn, KindFor, KindIf, KindThrow,
// or KindParsedExp for an expression statement) and appends its code to the routine code (the
// assembly code), its leftover routes to `blockRoutes`. A used value is checked for its
// context: an if or for condition must be bool and ends with the false jump, whose route the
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
