#include "codegen/expressions/LaterSteps.h"

#include "core/Kexceptions.h"

namespace {
[[noreturn]] void NotBuiltYet(const char16_t *function) {
    throw EKInternalError(UString(u"compile step not built yet: ") + function);
}
}  // namespace

const KScriptParsedType::KSeqItem *CompileOperatorItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    NotBuiltYet(u"CompileOperatorItem");
}

const KScriptParsedType::KSeqItem *CompileConditionalItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    NotBuiltYet(u"CompileConditionalItem");
}

const KScriptParsedType::KSeqItem *CompileIndexerItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    NotBuiltYet(u"CompileIndexerItem");
}

const KScriptParsedType::KSeqItem *CompileCallItem(KExpressionCompile &, const KScriptParsedType::KSeqItem *) {
    NotBuiltYet(u"CompileCallItem");
}

void ApplyOperator(KScriptEngine *, KBuildParsingWork *, bool, int, bool) { NotBuiltYet(u"ApplyOperator"); }
