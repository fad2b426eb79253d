// The expression walk, which the call compiler runs for each argument and which the expression
// compiler's own work builds. Until it is there its entry ends the compile with EKInternalError
// "compile step not built yet: CompileExpressionItems"; that work replaces the entry by its name.
#pragma once

#include "codegen/expressions/WorksPool.h"
#include "model/LocalVars.h"
#include "parser/ParsedType.h"

class KScriptContext;
class KScriptEngine;
class KScriptObjRoutine;

// Walks the items of `expression` from `start` in `work`; returns the item that ended the walk (a
// ":", end of "?", "," or ")" item), or null when the items ran out.
const KScriptParsedType::KSeqItem *
CompileExpressionItems(KScriptEngine *engine, KBuildParsingWork *work, KScriptParsedExp *expression,
                       const KScriptParsedType::KSeqItem *start, KScriptContext *scope, KScriptObjRoutine *routine,
                       KScriptClass *type, KScriptLocalVars::KLocalVar *thisParameter, bool discard,
                       int argumentModifier);
