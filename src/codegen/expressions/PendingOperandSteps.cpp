#include "codegen/expressions/PendingOperandSteps.h"

#include "core/Kexceptions.h"

namespace {
[[noreturn]] void NotBuiltYet(const char16_t *function) {
    throw EKInternalError(UString(u"compile step not built yet: ") + function);
}
}  // namespace

void MaterializeOperand(KScriptEngine *, KBuildParsingWork *, KBuildParsingWork::KEmulatorItem *&, int) {
    NotBuiltYet(u"MaterializeOperand");
}

void MaterializeFieldOperand(KScriptEngine *, KBuildParsingWork *, KBuildParsingWork::KEmulatorItem &, bool) {
    NotBuiltYet(u"MaterializeFieldOperand");
}

void EmitPropertyRead(KScriptEngine *, KBuildParsingWork *, KBuildParsingWork::KEmulatorItem *&) {
    NotBuiltYet(u"EmitPropertyRead");
}

void EmitIndexerRead(KScriptEngine *, KBuildParsingWork *, KBuildParsingWork::KEmulatorItem *&) {
    NotBuiltYet(u"EmitIndexerRead");
}

void ReleaseOperand(KScriptEngine *, KBuildParsingWork *, int32_t &, KBuildParsingWork::KEmulatorItem &, bool) {
    NotBuiltYet(u"ReleaseOperand");
}
