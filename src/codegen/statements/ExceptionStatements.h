// The rules of the try statement with its exception parts and finally part, and of throw.
#pragma once

#include "codegen/statements/StatementRules.h"

class KScriptObjException;
class KScriptObjFinally;
class KScriptObjThrow;
class KScriptObjTry;

void CompileTry(const KStatementScope &scope, KScriptObjTry *attempt);
void CompileExceptionChain(const KStatementScope &scope, KScriptObjException *first);
void CompileFinally(const KStatementScope &scope, KScriptObjFinally *part);
void CompileThrow(const KStatementScope &scope, KScriptObjThrow *statement);
