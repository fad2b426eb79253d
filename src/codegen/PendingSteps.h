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


