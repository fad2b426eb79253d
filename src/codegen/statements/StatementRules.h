// Inside statement code generation: the arguments every statement rule receives and the dispatch on
// the statement kind. The rules of blocks and exception statements and the ways the rules write code
// are declared by their own units (BlockCode.h, ExceptionStatements.h, StatementWriting.h).
#pragma once

#include "codegen/statements/StatementCode.h"

class KScriptObjBlock;
class KScriptObjFor;
class KScriptObjIf;

// The arguments of one statement's generation; the nested statements get copies with the fields
// that change for them.
struct KStatementScope {
    KScriptEngine *Engine;
    KScriptObj *Parent;
    KScriptObjBlock *ScopeBlock;
    KScriptObjRoutine *Routine;
    KScriptClass *Type;
    KRtStackWind *Routes;
    KLoopContext *Loop;
    bool *HasReturn;

    KStatementScope InParent(KScriptObj *parent) const {
        KStatementScope inner = *this;
        inner.Parent = parent;
        return inner;
    }
};

void CompileStatement(const KStatementScope &scope, KScriptObj *statement);
