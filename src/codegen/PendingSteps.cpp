#include "codegen/PendingSteps.h"

#include "core/Kexceptions.h"

void ThrowStepNotBuilt(const UString &step) { throw EKInternalError(UString(u"compile step not built yet: ") + step); }

void AssembleRoutine(KScriptEngine *, KScriptObjRoutine *, KScriptClass *) {
    ThrowStepNotBuilt(UString(u"AssembleRoutine"));
}


