// The entry points by which statements, initialisers and constructor prologues compile their
// expressions: each takes works from the pool, compiles, checks what the statement needs of the
// value, resolves the exception routes and hands the code on; the pool is empty again afterwards.
#pragma once

#include <cstdint>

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

// What a statement does with the value of its expression: BuildStatementExpression checks the
// value for that use and leaves it where the statement's own code expects it. The purpose names
// the use, not the statement, so a new statement picks one of these.
enum class KValuePurpose : uint8_t {
    // Dropped: an expression statement, a return's assignment to the result, a for loop's init
    // and step. The parser marks such an expression, and the expression compiler's rule for a
    // dropped value applies.
    Discarded,
    // A bool, taken off the stack by the closing E_SLBoolDrf_FalseJump__Remove, whose false jump
    // the statement patches (ClosingFalseJump) and whose route lands on the block's release code.
    Condition,
    // An object, no struct, left on top for the throw the statement emits next.
    ThrownObject,
    // An int, left on top for the statement's code, which takes it off (EmitStoreTopInLocal).
    IntCount,
};

// Compiles the expression of a statement for `purpose` and appends its code to the routine code
// (the assembly code), its leftover routes to `blockRoutes`. A value left on top is followed by a
// release pad: an exception raised while it is on the stack lands there, removes the value and
// goes on to the block's release code, and the normal path jumps over the pad. The works pool is
// empty afterwards, also when an error ends the compile.
void BuildStatementExpression(KScriptEngine *engine, KScriptParsedExp *expression, KValuePurpose purpose,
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
