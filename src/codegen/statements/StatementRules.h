// Inside statement code generation: the arguments every statement rule receives and the dispatch on
// the statement kind. The rules of blocks and of the exception statements have their units'
// headers, the ways the rules write code StatementWriting.h.
#pragma once

#include <cstdint>

#include "codegen/code/Instruction.h"
#include "codegen/statements/StatementCode.h"
#include "model/LocalVars.h"

class KScriptObjBlock;
class KScriptObjException;
class KScriptObjFinally;
class KScriptObjFor;
class KScriptObjIf;
class KScriptObjThrow;
class KScriptObjTry;
class KScriptLexeme;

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
