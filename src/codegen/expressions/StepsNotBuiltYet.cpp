/*
 * Throws as soon as the walk over an expression's items is entered: no item is read, no code is
 * emitted and no end item is returned to the caller.
 */
#include "codegen/expressions/StepsNotBuiltYet.h"

#include "core/Kexceptions.h"

const KScriptParsedType::KSeqItem *CompileExpressionItems(KScriptEngine *, KBuildParsingWork *, KScriptParsedExp *,
                                                          const KScriptParsedType::KSeqItem *, KScriptContext *,
                                                          KScriptObjRoutine *, KScriptClass *,
                                                          KScriptLocalVars::KLocalVar *, bool, int) {
    throw EKInternalError(UString(u"compile step not built yet: CompileExpressionItems"));
}
