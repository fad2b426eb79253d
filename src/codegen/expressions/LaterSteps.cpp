#include "codegen/expressions/LaterSteps.h"

#include "codegen/PendingSteps.h"
#include "codegen/operators/OperatorBranches.h"
#include "codegen/operators/OperatorPrecedence.h"

const KScriptParsedType::KSeqItem *CompileOperatorItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileOperatorItem"));
}

void ApplyOperator(KScriptEngine *, KBuildParsingWork *, bool, int, bool) { ThrowStepNotBuilt(UString(u"ApplyOperator")); }

const KScriptParsedType::KSeqItem *CompileConditionalItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileConditionalItem"));
}

const KScriptParsedType::KSeqItem *CompileIndexerItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileIndexerItem"));
}

const KScriptParsedType::KSeqItem *CompileCallItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileCallItem"));
}

void ApplyAssignment(KScriptEngine *, KBuildParsingWork &, int, int, int) {
    ThrowStepNotBuilt(UString(u"ApplyAssignment"));
}

void AssignMethodToEvent(KScriptEngine *, KBuildParsingWork &, int, int, int) {
    ThrowStepNotBuilt(UString(u"AssignMethodToEvent"));
}

void PopOperators(KScriptEngine *, KBuildParsingWork *, bool, int) { ThrowStepNotBuilt(UString(u"PopOperators")); }

void ReportOperandCodeTooLarge(KScriptEngine *, const KScriptLexeme &, const UString &) {
    ThrowStepNotBuilt(UString(u"ReportOperandCodeTooLarge"));
}
