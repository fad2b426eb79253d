/*
 * Ends the compile from every entry by throwing, with the entry's own name in the message to tell
 * which step was reached. No argument is read, so operands and emitted code stay as the caller
 * left them.
 */
#include "codegen/expressions/LaterSteps.h"

#include "codegen/PendingSteps.h"
#include "codegen/expressions/OperandEmission.h"
#include "codegen/operators/OperatorBranches.h"

// Needs no return value, since the throw leaves no path back to the walk.
const KScriptParsedType::KSeqItem *CompileConditionalItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileConditionalItem"));
}

const KScriptParsedType::KSeqItem *CompileIndexerItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileIndexerItem"));
}

const KScriptParsedType::KSeqItem *CompileCallItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    ThrowStepNotBuilt(UString(u"CompileCallItem"));
}

// With a void result, the exception is the caller's only sign that nothing was emitted.
void ApplyAssignment(KScriptEngine *, KBuildParsingWork &, int, int, int) {
    ThrowStepNotBuilt(UString(u"ApplyAssignment"));
}

void AssignMethodToEvent(KScriptEngine *, KBuildParsingWork &, int, int, int) {
    ThrowStepNotBuilt(UString(u"AssignMethodToEvent"));
}
