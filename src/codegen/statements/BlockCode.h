// Blocks: their statements, the release code of their locals, and the patching that sends every
// route recorded inside a block with locals to that release code.
#pragma once

#include "codegen/statements/StatementRules.h"

class KRtStackWind;
class KScriptClass;
class KScriptEngine;
class KScriptObjBlock;
class KScriptObjRoutine;
struct KLoopContext;

// The rule of a block statement.
void CompileBlockStatement(const KStatementScope &scope, KScriptObjBlock *block);

// Compiles the statements of any block (a plain block, a body, a try block, an exception or a
// finally part). With an own route list, the block's statements route into it, and the release
// code of its locals follows, where every route of the list is patched to lead; without one, the
// statements route into `enclosingRoutes` and no release code is written.
void BuildBlockToAssembly(KScriptEngine *engine, KScriptObjBlock *block, KScriptObjRoutine *routine, KScriptClass *type,
                          KRtStackWind *ownRoutes, KRtStackWind *enclosingRoutes, KLoopContext *loopContext,
                          bool &hasReturn);

// Patches every route of the list to the current end of the assembly code and empties the list.
void BuildBlockWindToAssembly(KScriptEngine *engine, KRtStackWind &routes);
