// Compile steps that code generation calls and that are not built yet, each under the name and
// signature its caller uses. Reaching one ends the compile with EKInternalError "compile step not
// built yet: <function>", so a compile never claims a success it did not have. The part of the
// compiler that builds a step removes its entry here.
#pragma once

#include "codegen/expressions/WorksPool.h"
#include "core/Kowners.h"
#include "core/Kstrings.h"
#include "model/LocalVars.h"
#include "parser/ParsedType.h"

class KRtStackWind;
class KScriptClass;
class KScriptContext;
class KScriptEngine;
class KScriptObj;
class KScriptObjRoutine;
class KScriptParsedExp;

// Throws EKInternalError "compile step not built yet: " followed by `step`.
[[noreturn]] void ThrowStepNotBuilt(const UString &step);

// Appends the code of one routine of `type` (a body, an accessor, a constructor or destructor with
// their defaults) to the assembly code.
void AssembleRoutine(KScriptEngine *engine, KScriptObjRoutine *routine, KScriptClass *type);

// Compiles the parsed expression that `holder` holds (a field initialiser) into a built expression
// that the holder then holds; with `release` the parsed expression is deleted.
void BuildExpressionToBuiltExp(KScriptEngine *engine, KObjectPtrOwner<KScriptObj *> *holder, bool release,
                               KScriptClass *scope, KScriptObjRoutine *routine, KScriptClass *type);

// Walks the items of `expression` from `start` in `work` (a call argument: `discard` false and the
// argument's modifier); returns the item that ended the walk (a ":", end of "?", "," or ")" item),
// or null when the items ran out.
const KScriptParsedType::KSeqItem *
CompileExpressionItems(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                       const KScriptParsedType::KSeqItem *start, KScriptContext *scope, KScriptObjRoutine *routine,
                       KScriptClass *type, KScriptLocalVars::KLocalVar *thisParameter, bool discard,
                       int argumentModifier);

// Compiles a statement's expression in the given statement context (7 return, 8 for, 11 if,
// 19 throw, 71 expression statement) at the end of the assembly code; the routes that leave the
// expression join `blockRoutes`.
void BuildStatementExpression(KScriptEngine *engine, KScriptParsedExp *expression, int context, KScriptContext *scope,
                              KScriptObjRoutine *routine, KScriptClass *type, KRtStackWind &blockRoutes);
// Appends the code and routes of an already compiled expression statement (kind 72) at the end
// of the assembly code; its routes join `blockRoutes`.
void AppendBuiltStatement(KScriptEngine *engine, KScriptObj *built, KRtStackWind &blockRoutes);
