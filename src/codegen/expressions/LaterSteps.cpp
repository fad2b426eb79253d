#include "codegen/expressions/LaterSteps.h"

#include "codegen/PendingSteps.h"
#include "codegen/operators/OperatorBranches.h"
#include "codegen/operators/OperatorPrecedence.h"

const KScriptParsedType::KSeqItem *CompileOperatorItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileOperatorItem"));
}

void ApplyOperator(KScriptEngine *, KBuildParsingWork *, bool, int, bool) { ThrowStepNotBuilt(UString(u"ApplyOperator")); }

const KScriptParsedType::KSeqItem *CompileCallItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileCallItem"));
}

void ApplyAssignment(KScriptEngine *, KBuildParsingWork &, int, int, int) {
    ThrowStepNotBuilt(UString(u"ApplyAssignment"));
}

void AssignMethodToEvent(KScriptEngine *, KBuildParsingWork &, int, int, int) {
    ThrowStepNotBuilt(UString(u"AssignMethodToEvent"));
}

bool ApplyCast(KScriptEngine *, KBuildParsingWork &, int, int) { ThrowStepNotBuilt(UString(u"ApplyCast")); }

void ApplyCastOperator(KScriptEngine *, KBuildParsingWork &, int, int) {
    ThrowStepNotBuilt(UString(u"ApplyCastOperator"));
}

bool ApplyPointerArithmetic(KScriptEngine *, KBuildParsingWork &, int, int, int) {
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

void PopOperators(KScriptEngine *, KBuildParsingWork *, bool, int) { ThrowStepNotBuilt(UString(u"PopOperators")); }

void ReportOperandCodeTooLarge(KScriptEngine *, const KScriptLexeme &, const UString &) {
    ThrowStepNotBuilt(UString(u"ReportOperandCodeTooLarge"));
}
