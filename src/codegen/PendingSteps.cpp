#include "codegen/PendingSteps.h"

#include "core/Kexceptions.h"

void ThrowStepNotBuilt(const UString &step) { throw EKInternalError(UString(u"compile step not built yet: ") + step); }

void AssembleRoutine(KScriptEngine *, KScriptObjRoutine *, KScriptClass *) {
    ThrowStepNotBuilt(UString(u"AssembleRoutine"));
}

void BuildExpressionToBuiltExp(KScriptEngine *, KObjectPtrOwner<KScriptObj *> *, bool, KScriptClass *,
                               KScriptObjRoutine *, KScriptClass *) {
    ThrowStepNotBuilt(UString(u"BuildExpressionToBuiltExp"));
}

const KScriptParsedType::KSeqItem *CompileExpressionItems(KScriptEngine *, KBuildParsingWork *, KScriptParsedExp *,
                                                          const KScriptParsedType::KSeqItem *, KScriptContext *,
                                                          KScriptObjRoutine *, KScriptClass *,
                                                          KScriptLocalVars::KLocalVar *, bool, int) {
    ThrowStepNotBuilt(UString(u"CompileExpressionItems"));
}

void BuildStatementExpression(KScriptEngine *, KScriptParsedExp *, int, KScriptContext *, KScriptObjRoutine *,
                              KScriptClass *, KRtStackWind &) {
    ThrowStepNotBuilt(UString(u"BuildStatementExpression"));
}

void AppendBuiltStatement(KScriptEngine *, KScriptObj *, KRtStackWind &) {
    ThrowStepNotBuilt(UString(u"AppendBuiltCode"));
}
