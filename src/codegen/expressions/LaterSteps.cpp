#include "codegen/expressions/LaterSteps.h"

#include "codegen/PendingSteps.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/operators/OperatorBranches.h"

bool ApplyCast(KScriptEngine *, KBuildParsingWork &, int, int) { ThrowStepNotBuilt(UString(u"ApplyCast")); }

void ApplyCastOperator(KScriptEngine *, KBuildParsingWork &, int, int) {
    ThrowStepNotBuilt(UString(u"ApplyCastOperator"));
}

// Until pointer arithmetic is built, operands of other classes go on to the operator members.
bool ApplyPointerArithmetic(KScriptEngine *, KBuildParsingWork &work, int, int left, int right) {
    if (OperandClass(work.Operands[left])->Pointee == nullptr && OperandClass(work.Operands[right])->Pointee == nullptr)
        return false;
    ThrowStepNotBuilt(UString(u"ApplyPointerArithmetic"));
}

void ApplyIncrementDecrement(KScriptEngine *, KBuildParsingWork &, int, int, bool, bool) {
    ThrowStepNotBuilt(UString(u"ApplyIncrementDecrement"));
}

void ApplyAddressOf(KScriptEngine *, KBuildParsingWork &, int, int) { ThrowStepNotBuilt(UString(u"ApplyAddressOf")); }

void ApplyDereference(KScriptEngine *, KBuildParsingWork &, int, int) {
    ThrowStepNotBuilt(UString(u"ApplyDereference"));
}

void RejectPointerOperator(KScriptEngine *, KBuildParsingWork &, int, int) {
    ThrowStepNotBuilt(UString(u"RejectPointerOperator"));
}
