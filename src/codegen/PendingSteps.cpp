#include "codegen/PendingSteps.h"

#include "core/Kexceptions.h"

void ThrowStepNotBuilt(const UString &step) { throw EKInternalError(UString(u"compile step not built yet: ") + step); }

void BuildExpressionToBuiltExp(KScriptEngine *, KObjectPtrOwner<KScriptObj *> *, bool, KScriptClass *,
                               KScriptObjRoutine *, KScriptClass *) {
    ThrowStepNotBuilt(UString(u"BuildExpressionToBuiltExp"));
}

void BuildAssemblyMethodBody(KScriptEngine *, KScriptObj *, KScriptObj *, KScriptObjBlock *, KScriptObjRoutine *,
                             KScriptClass *, KRtStackWind *, KLoopContext *, bool &) {
    ThrowStepNotBuilt(UString(u"BuildAssemblyMethodBody"));
}

void BuildBlockWindToAssembly(KScriptEngine *, KRtStackWind &) {
    ThrowStepNotBuilt(UString(u"BuildBlockWindToAssembly"));
}

void BuildExpression(KScriptEngine *, KBuildParsingWork *, KScriptParsedExp *, KScriptContext *, KScriptObjRoutine *,
                     KScriptClass *, bool) {
    ThrowStepNotBuilt(UString(u"BuildExpression"));
}

void AppendBuiltCode(KScriptEngine *, KBytecode &, const KRtStackWind &, KRtStackWind &) {
    ThrowStepNotBuilt(UString(u"AppendBuiltCode"));
}

const KScriptParsedType::KSeqItem *CompileExpressionItems(KScriptEngine *, KBuildParsingWork *, KScriptParsedExp *,
                                                          const KScriptParsedType::KSeqItem *, KScriptContext *,
                                                          KScriptObjRoutine *, KScriptClass *,
                                                          KScriptLocalVars::KLocalVar *, bool, int) {
    ThrowStepNotBuilt(UString(u"CompileExpressionItems"));
}
