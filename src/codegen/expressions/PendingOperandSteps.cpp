/*
 * Ends the compile at whichever operand step is reached, before an operand, slot or cursor is
 * changed.
 */
#include "codegen/expressions/PendingOperandSteps.h"

#include "core/Kexceptions.h"

namespace {
// The function name completes the message, as in "compile step not built yet: ReleaseOperand", so
// the error tells which step was reached.
[[noreturn]] void NotBuiltYet(const char16_t *function) {
    throw EKInternalError(UString(u"compile step not built yet: ") + function);
}
}  // namespace

void MaterializeOperand(KScriptEngine *, KBuildParsingWork &, int &, int) { NotBuiltYet(u"MaterializeOperand"); }

void MaterializeFieldOperand(KScriptEngine *, KBuildParsingWork &, KBuildParsingWork::KEmulatorItem &, bool) {
    NotBuiltYet(u"MaterializeFieldOperand");
}

void EmitPropertyRead(KScriptEngine *, KBuildParsingWork &, int &) { NotBuiltYet(u"EmitPropertyRead"); }

void EmitIndexerRead(KScriptEngine *, KBuildParsingWork &, int &) { NotBuiltYet(u"EmitIndexerRead"); }

void ReleaseOperand(KScriptEngine *, KBuildParsingWork &, int32_t &, int, bool) { NotBuiltYet(u"ReleaseOperand"); }
