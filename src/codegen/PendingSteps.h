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

class KBuildParsingWork;
class KBytecode;
class KRtStackWind;
class KScriptClass;
class KScriptContext;
class KScriptEngine;
class KScriptObj;
class KScriptObjBlock;
class KScriptObjRoutine;
class KScriptParsedExp;
struct KLoopContext;

// Throws EKInternalError "compile step not built yet: " followed by `step`.
[[noreturn]] void ThrowStepNotBuilt(const UString &step);

// Compiles the parsed expression that `holder` holds (a field initialiser) into a built expression
// that the holder then holds; with `release` the parsed expression is deleted.
void BuildExpressionToBuiltExp(KScriptEngine *engine, KObjectPtrOwner<KScriptObj *> *holder, bool release,
                               KScriptClass *scope, KScriptObjRoutine *routine, KScriptClass *type);

// Compiles one statement of a routine (its body, when `statement` is the body block) at the end of
// the assembly code; every return statement sets `hasReturn`.
void BuildAssemblyMethodBody(KScriptEngine *engine, KScriptObj *parent, KScriptObj *statement,
                             KScriptObjBlock *scopeBlock, KScriptObjRoutine *routine, KScriptClass *type,
                             KRtStackWind *routeList, KLoopContext *loopContext, bool &hasReturn);
// Patches every route of the list to the current end of the assembly code and empties the list.
void BuildBlockWindToAssembly(KScriptEngine *engine, KRtStackWind &routes);

// Compiles a whole expression in `work`; with `resolve` its exception routes are resolved too.
void BuildExpression(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                     KScriptContext *scope, KScriptObjRoutine *routine, KScriptClass *type, bool resolve);
// Appends a compiled chunk (code and its route records) at the end of the routine code; its routes
// join `blockRoutes` at their final positions.
void AppendBuiltCode(KScriptEngine *engine, KBytecode &code, const KRtStackWind &routes, KRtStackWind &blockRoutes);

// Walks the items of `expression` from `start` in `work` (a call argument: `discard` false and the
// argument's modifier); returns the item that ended the walk (a ":", end of "?", "," or ")" item),
// or null when the items ran out.
const KScriptParsedType::KSeqItem *
CompileExpressionItems(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                       const KScriptParsedType::KSeqItem *start, KScriptContext *scope, KScriptObjRoutine *routine,
                       KScriptClass *type, KScriptLocalVars::KLocalVar *thisParameter, bool discard,
                       int argumentModifier);
